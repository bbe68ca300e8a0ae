#include "app/SettingsModel.h"

#include <chrono>
#include <filesystem>
#include <utility>

#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/text/DefaultTextGroup.h"
#include "outbound/BusyFlag.h"
#include "tosser/PackerUpgrades.h"

namespace {
// One-time upgrade markers that record that the message base is in the
// current format.
constexpr const char* FormatMarkers[] = {"Packed Bodys", "Enhanced Headers"};

// What the data lock names the directories.
constexpr const char* MessagebaseWhat = "message base";
constexpr const char* InboundWhat = "inbound";

const TMsgText Texts[] = {
    {"MSG_MessagebaseInUse", u"Die Nachrichtenbasis %s wird von einem anderen Harbinet benutzt; bitte dieses zuerst "
                             u"beenden"},
    {"MSG_InboundInUse", u"Der Inbound %s wird von einem anderen Harbinet benutzt; bitte dieses zuerst beenden"},
};
const TsmlMsgLangRes Messages("TSettingsModel", Texts);
}  // namespace

TSettingsModel::TSettingsModel(TProfile profile) : profile_(std::move(profile)) {
  // Uplinks refer to mailboxes by position; they follow moves and deletes.
  mailboxes_.OnItemMoved = [this](int from, int to) { uplinks_.MailboxMoved(from, to); };
  mailboxes_.OnItemDeleted = [this](int index) { uplinks_.MailboxDeleted(index); };
  // Areas and the area managers' entries refer to uplinks and text groups
  // by position too.
  uplinks_.OnItemMoved = [this](int from, int to) {
    areas_.UplinkMoved(from, to);
    echoAreas_.UplinkMoved(from, to);
    fileAreas_.UplinkMoved(from, to);
  };
  uplinks_.OnItemDeleted = [this](int index) {
    areas_.UplinkDeleted(index);
    echoAreas_.UplinkDeleted(index);
    fileAreas_.UplinkDeleted(index);
  };
  textGroups_.AddIndexObserver([this](const TTextGroupRemap& remap) { areas_.RemapTextGroups(remap); });
}

void TSettingsModel::LoadSettings() {
  registry_.Load(profile_.ConfigFile());
  settings_.LoadTosser(registry_);
  TBusyFlag::SetAgeLimit(std::chrono::hours(settings_.KillOldBusyHours));
  settings_.LoadPaths(registry_, profile_.ProgramDir());
  dataLock_.Acquire({{MessagebaseWhat, settings_.Messagebase}, {InboundWhat, settings_.Inbound}});
  serials_ = std::make_unique<TSerialFile>(std::filesystem::path(settings_.Messagebase) / SerialFileName);
  if (!settings_.Outbound.empty())
    packetNames_ = std::make_unique<TPacketNameSerial>(std::filesystem::path(settings_.Outbound) / PacketSerialFileName);
  uplinks_.Load(registry_);
  settings_.LoadGateway(registry_);
  // The default character set is read before the areas that fall back to it.
  settings_.LoadDisplay(registry_);
  areas_.Load(registry_, settings_.Messagebase, uplinks_.Count(), settings_.DefaultMsgEncoding);
  settings_.LoadFonts(registry_);
  packers_.Load(registry_);
  LoadNodelistDefinitions(registry_, nodelists_, pointlists_);
  mailboxes_.LoadConfigured(registry_);
  uplinks_.ForgetMailboxesFrom(mailboxes_.Count());
  settings_.LoadNames(registry_);
  settings_.LoadAutomatic(registry_);
  const bool groupsStored = registry_.KeyExists(TVPTexts::ListKey) || registry_.KeyExists(TVPTexts::LegacyListKey);
  textGroups_.Load(registry_);
  // A new profile starts with the default group in its language, so that a
  // reply greets and says whom it answers; the user edits it in the settings.
  if (!groupsStored)
    textGroups_.AddTextGroup(std::make_unique<TTextGroup>(
        NewDefaultTextGroup(settings_.Names.empty() ? std::u16string() : Utf8ToUtf16(settings_.Names.front()))));
  importFilters_.Load(registry_, TFilterList::ImportKey);
  exportFilters_.Load(registry_, TFilterList::ExportKey);
  contacts_.Load(registry_);
  jobs_.Load(registry_);
  settings_.LoadReport(registry_);
  mailer_.Load(registry_, TMailerCfg::Key, settings_.Names.empty() ? std::string() : settings_.Names.front());
  settings_.LoadLanguage(registry_);
  uplinks_.EnsureDefaultUplink();
  for (TAreaManager* manager : {&echoAreas_, &fileAreas_})
    for (const std::filesystem::path& file : manager->LoadLists(settings_.Messagebase))
      LogWarning("The area list " + file.string() + " has lines of an unknown form; the rest of it was not read");
  ApplyPackerUpgrades(packers_, registry_);
  for (const char* marker : FormatMarkers) SetUpdateMarker(registry_, marker);
  dupes_ = std::make_unique<TDupeChecker>(std::filesystem::path(settings_.Messagebase) / std::string(DupeFileName));
  answered_ = std::make_unique<TAnswerLog>(std::filesystem::path(settings_.Messagebase) / AnswerLogName);
  TSecretaryConfig secretary;
  secretary.MaxAnswers = settings_.MaxAutoAnswers;
  importSecretary_ = std::make_unique<TSecretary>(importFilters_, contacts_, uplinkSource_, answered_.get(), secretary);
  exportSecretary_ = std::make_unique<TSecretary>(exportFilters_, contacts_, uplinkSource_, answered_.get(), secretary);
}

void TSettingsModel::SaveSettings() {
  areas_.CloseAll();
  SaveConfiguration();
}

void TSettingsModel::SaveConfiguration() {
  settings_.SaveDisplayLanguage(registry_);
  settings_.SaveNames(registry_);
  settings_.SaveFonts(registry_);
  settings_.SavePaths(registry_);
  settings_.SaveReport(registry_);
  settings_.SaveAutomatic(registry_);
  settings_.SaveTosser(registry_);
  settings_.SaveDisplayColours(registry_);
  mailboxes_.Save(registry_, TMBList::ListKey);
  nodelists_.Save(registry_, TNLData::NodelistsKey);
  pointlists_.Save(registry_, TNLData::PointlistsKey);
  packers_.Save(registry_);
  uplinks_.Save(registry_);
  settings_.SaveGateway(registry_);
  areas_.Save(registry_);
  textGroups_.Save(registry_);
  importFilters_.Save(registry_, TFilterList::ImportKey);
  exportFilters_.Save(registry_, TFilterList::ExportKey);
  contacts_.Save(registry_);
  jobs_.Save(registry_);
  mailer_.Save(registry_, TMailerCfg::Key);
  registry_.Save(profile_.ConfigFile());
  // Last: a message base directory that cannot be written keeps the
  // configuration from nothing.
  if (dupes_) {
    std::filesystem::create_directories(dupes_->FileName().parent_path());
    dupes_->Save();
  }
}

std::u16string DataInUseText(const EDataInUse& e) {
  return Messages.Format(e.Directory.What == MessagebaseWhat ? "MSG_MessagebaseInUse" : "MSG_InboundInUse",
                         {Utf8ToUtf16(e.Directory.Dir)});
}
