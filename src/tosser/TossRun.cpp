#include "tosser/TossRun.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "core/Disk.h"
#include "core/Errors.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/NewAreaName.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"
#include "outbound/PacketHeader.h"
#include "tosser/DamagedFiles.h"
#include "tosser/DupeChecker.h"
#include "tosser/FilterAreaHost.h"
#include "tosser/InboundFiles.h"
#include "tosser/PckList.h"
#include "tosser/PktReader.h"
#include "tosser/PostReport.h"
#include "tosser/TossJournal.h"
#include "tosser/TossTexts.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view ImportCopyName = "Import.Me";
constexpr std::string_view UnpackedDirName = "unpacked";

std::u16string Wide(std::string_view utf8) { return Utf8ToUtf16(utf8); }
std::u16string Num(long long n) { return NumberText(n); }

void RemoveTree(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) LogWarning("Cannot remove " + dir.string() + ": " + ec.message());
}
}  // namespace

struct TTossRun::TUnit {
  TJournalFile File;  // the file in the inbound as it was tossed
  bool Bundle = false;
  bool Opened = true;    // false: a packet that could not be read stays in the inbound
  bool Complete = true;  // false: a message from it could not be stored
  std::u16string Damage;  // a damaged packet of the inbound: what it lost
  fs::path Directory;    // a bundle's work directory
  struct TLeftover {
    fs::path Path;
    bool Failed = false;  // a packet that could not be read
  };
  std::vector<TLeftover> Leftovers;  // bundle files that go to the inbound

  const std::string& Name() const { return File.Name; }
};

TTossRun::TTossRun(TTossConfig config, TTossContext context, TTossView& view)
    : config_(std::move(config)), context_(std::move(context)), view_(view) {
  backup_ = config_.Inbound / BackupDirName;
  work_ = config_.Inbound / WorkDirName;
}

TTossRun::~TTossRun() = default;

void TTossRun::AddReport(const std::u16string& text) {
  std::u16string line = Wide(ReportLinePrefix(LocalNow())) + text;
  report_.push_back(line);
  view_.AddReportLine(line);
}

void TTossRun::AddReport(std::string_view key, const std::vector<std::u16string>& args) {
  AddReport(TossText(key, args));
}

void TTossRun::Caption(std::string_view key, const std::vector<std::u16string>& args) {
  view_.SetCaption(TossText("MSG_CaptionPrefix", {TossText(key, args)}));
}

void TTossRun::LeaveInInbound(const std::string& name) {
  if (std::find(leftInInbound_.begin(), leftInInbound_.end(), name) == leftInInbound_.end())
    leftInInbound_.push_back(name);
}

void TTossRun::ShowCounters() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
  std::tm t{};
  t.tm_hour = static_cast<int>(seconds / 3600);
  t.tm_min = static_cast<int>(seconds / 60 % 60);
  t.tm_sec = static_cast<int>(seconds % 60);
  counters_.Elapsed = FormatLongTime(t);
  view_.ShowCounters(counters_);
}

void TTossRun::Run(std::stop_token stop) {
  start_ = std::chrono::steady_clock::now();
  view_.TossStarted();
  Caption("MSG_Starting");
  if (context_.Filters) context_.Filters->ResetHits();
  std::error_code ec;
  ClearInboundDirNames();
  CreateDirectories(backup_);
  if (config_.ProcessTics && context_.Tics && context_.Tics->HasTics(config_.Inbound)) {
    Caption("MSG_ProcessingTICs");
    context_.Tics->ProcessTics(config_.Inbound, config_.FromUnprotected,
                               [this](const std::u16string& text) { AddReport(text); }, stop);
    Caption("MSG_ProcessedTICs");
  }
  if (!fs::is_directory(backup_, ec)) {
    AddReport("MSG_BackupDirCreateErr");
    Caption("MSG_CapImportError");
    succeeded_ = false;
  } else {
    AddReport("MSG_Begin");
    Recover();
    PrepareWorkDirectory();
    TossBundles(stop);
    if (!stop.stop_requested() && storeFailure_.empty()) TossPackets(stop);
    if (stop.stop_requested()) AddReport("MSG_ImportAborted");
    StoreBatch();
    if (!storeFailure_.empty()) LeaveUntossedFiles();
    Finish();
    Totals();
  }
  const size_t lines = report_.size();
  if (context_.AfterToss && !stop.stop_requested() &&
      !context_.AfterToss->AfterToss(view_, [this](const std::u16string& text) { AddReport(text); }, stop))
    routineLines_ += report_.size() - lines;
  AddReport("MSG_Complete");
  Caption("MSG_Done");
  ShowCounters();
  view_.TossFinished(counters_);
  if (config_.ReportImport && !Idle(stop)) PostImportReport();
}

bool TTossRun::Idle(std::stop_token stop) const {
  // "MSG_Begin", "MSG_TotalStats" and "MSG_Complete": what every run says.
  constexpr size_t EveryRunsLines = 3;
  return !stop.stop_requested() && Succeeded() && counters_.Packets == 0 &&
         report_.size() <= EveryRunsLines + routineLines_;
}

void TTossRun::ClearInboundDirNames() {
  for (std::string_view name : InboundDirNames) {
    try {
      if (const std::optional<std::string> placed = ClearDirectoryName(config_.Inbound, name)) {
        SyncDirectory(config_.Inbound);
        AddReport("MSG_NameInTheWay", {Wide(name), Wide(*placed)});
      }
    } catch (const std::exception& e) {
      AddReport(Wide(e.what()));
    }
  }
}

void TTossRun::Recover() {
  recovery_.Load(*context_.Areas, config_.Inbound);
  for (const fs::path& refused : recovery_.Refused()) AddReport("MSG_JournalAreaRefused", {Wide(refused.string())});
  for (const TJournalFile& file : recovery_.Done()) {
    done_.insert(file.Name);
    // Named again in every journal until the file has left the inbound.
    journal_.Done.push_back(file);
    auto unit = std::make_unique<TUnit>();
    unit->File = file;
    unit->Bundle = BundleDay(file.Name) >= 0;
    units_.push_back(std::move(unit));
  }
  if (recovery_.StoredCount() > 0) AddReport("MSG_Recovered", {Num(recovery_.StoredCount())});
}

void TTossRun::PrepareWorkDirectory() {
  RemoveTree(work_);
  std::error_code ec;
  fs::create_directories(work_, ec);
}

void TTossRun::TossBundles(std::stop_token stop) {
  for (const std::string& name : ListBundles(config_.Inbound)) {
    if (stop.stop_requested()) break;
    if (!done_.contains(name)) TossBundle(name, stop);
    if (batch_.Full()) StoreBatch();
    if (!storeFailure_.empty()) break;
  }
}

size_t TTossRun::AddUnit(const std::string& name, bool bundle) {
  auto unit = std::make_unique<TUnit>();
  unit->File = TJournalFile::Of(config_.Inbound, name).value_or(TJournalFile{name});
  unit->Bundle = bundle;
  units_.push_back(std::move(unit));
  return units_.size() - 1;
}

void TTossRun::TossBundle(const std::string& name, std::stop_token stop) {
  const fs::path bundle = config_.Inbound / name;
  TPacker* packer = context_.Packers ? context_.Packers->FindUnpacker(bundle) : nullptr;
  if (packer == nullptr) {
    AddReport("MSG_NoUnpacker", {Wide(name)});
    LeaveInInbound(name);
    return;
  }
  const size_t index = AddUnit(name, true);
  TUnit& unit = *units_[index];
  unit.Directory = work_ / std::to_string(index + 1);
  const fs::path unpacked = unit.Directory / UnpackedDirName;
  std::error_code ec;
  fs::create_directories(unpacked, ec);
  fs::path source = bundle;
  // An external unpacker works on a copy, so whatever it does to its
  // archive, the bundle stays whole until its mail is stored.
  if (!IsIntegrated(*packer)) {
    source = unit.Directory / ImportCopyName;
    if (!fs::copy_file(bundle, source, fs::copy_options::overwrite_existing, ec)) {
      AddReport("MSG_CopyErr", {Wide(name)});
      unit.Opened = false;
      LeaveInInbound(name);
      RemoveTree(unit.Directory);
      return;
    }
  }
  Caption("MSG_UnpackBundle", {Wide(name), Wide(packer->UnPack)});
  const TUnpackResult result = context_.Packers->Unpack(*packer, source, unpacked, config_.UnpackLimits, stop);
  if (source != bundle && (fs::remove(source, ec), ec)) AddReport("MSG_ErrDelTemp");
  if (result != TUnpackResult::Ok) {
    unit.Opened = false;
    RemoveTree(unit.Directory);
    if (result == TUnpackResult::TooBig) {
      SetAside(name);
    } else {
      AddReport("MSG_UnpackErr", {Wide(name)});
      LeaveInInbound(name);
    }
    return;
  }
  AddReport("MSG_BundleUnpacked", {Wide(name)});
  std::vector<std::string> files;
  for (fs::directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec))
    files.push_back(it->path().filename().string());
  std::sort(files.begin(), files.end());
  // After an abort the packets not yet read go to the inbound with the
  // other files of the bundle, so the next import reads them.
  for (const std::string& file : files) {
    const fs::path path = unpacked / file;
    std::error_code typeError;
    const bool packet = IsPacketName(file) && fs::is_regular_file(path, typeError) && !stop.stop_requested() &&
                        storeFailure_.empty();
    if (packet && context_.ProcessPacket) context_.ProcessPacket(path, stop);
    const bool tossed = packet && TossPacket(path, index);
    if (!tossed) units_[index]->Leftovers.push_back({path, packet});
    if (batch_.Full()) StoreBatch();
  }
}

void TTossRun::SetAside(const std::string& name) {
  std::string placed;
  try {
    placed = MoveAside(config_.Inbound / name, config_.Inbound, RefusedDirName);
  } catch (const std::exception& e) {
    AddReport(Wide(e.what()));
    placed = name;
  }
  AddReport("MSG_BundleRefused", {Wide(name), Wide(placed)});
  LeaveInInbound(placed);
}

void TTossRun::TossPackets(std::stop_token stop) {
  for (const std::string& name : ListPackets(config_.Inbound)) {
    if (done_.contains(name)) continue;
    const fs::path path = config_.Inbound / name;
    if (context_.ProcessPacket) context_.ProcessPacket(path, stop);
    const size_t index = AddUnit(name, false);
    if (!TossPacket(path, index)) {
      units_[index]->Opened = false;
      AddReport("MSG_PacketLeft", {Wide(name)});
      LeaveInInbound(name);
    }
    if (batch_.Full()) StoreBatch();
    if (stop.stop_requested() || !storeFailure_.empty()) break;
  }
}

bool TTossRun::TossPacket(const fs::path& file, size_t unit) {
  const std::u16string name = Wide(file.filename().string());
  uint64_t expected = PacketHeaderSize + 2;
  TMailPacket packet(file, config_.Zone);
  if (packet.Status() != PacketStatus::Ok) {
    AddReport("MSG_ErrTossingPacket", {name, PacketStatusText(packet.Status())});
    // The mailer names a file only once it is whole, so a header that
    // cannot be read now never can: such a packet is kept as damaged
    // rather than tried by every import.
    if (packet.Status() != PacketStatus::BadHeader && packet.Status() != PacketStatus::UnknownType) return false;
    MarkDamaged(file, unit, PacketStatusText(packet.Status()));
    return true;
  }
  ++counters_.Packets;
  Caption("MSG_TossingPacket", {name});
  ShowCounters();
  // Zone 0 when the packet names none: an uplink is then found by net and node.
  const TFidoAddr origin = PacketOrigin(packet.GetPacketHeader(), 0);
  int count = 0;
  while (packet.NextMessage() != nullptr) {
    expected += packet.MessageSize();
    ++count;
    if (packet.MessageCut())
      AddReport("MSG_MessageCut", {Num(count), name, Num(static_cast<long long>(packet.MessageSize()))});
    TossMessage(packet, origin, unit);
    if (batch_.Full()) StoreBatch();
  }
  AddReport("MSG_PacketTossed", {Num(count), name});
  ShowCounters();
  if (packet.PacketSize() != expected) AddReport("MSG_BadPacketSize", {name});
  if (packet.Damage().Any()) MarkDamaged(file, unit, DamageText(packet.Damage()));
  return true;
}

void TTossRun::MarkDamaged(const fs::path& file, size_t unit, const std::u16string& lost) {
  AddReport("MSG_PacketDamaged", {Wide(file.filename().string()), lost});
  // A bundle's packet is set aside from its work directory; the bundle
  // itself is whole and goes on as any other.
  if (units_[unit]->Bundle)
    KeepDamaged(file, lost);
  else
    units_[unit]->Damage = lost;
}

bool TTossRun::KeepDamaged(const fs::path& file, const std::u16string& lost) {
  const std::string name = file.filename().string();
  try {
    const std::string placed = MoveAside(file, config_.Inbound, DamagedDirName);
    AddReport("MSG_DamagedKept", {Wide(name), Wide(placed)});
    damaged_.push_back({name, placed, lost});
    return true;
  } catch (const std::exception& e) {
    AddReport("MSG_DamagedMoveErr", {Wide(name), Wide(e.what())});
    damaged_.push_back({name, name, lost});
    return false;
  }
}

void TTossRun::TossMessage(TMailPacket& packet, const TFidoAddr& origin, size_t unit) {
  ++counters_.Read;
  std::unique_ptr<TMail> mail;
  try {
    mail = std::make_unique<TMail>(*packet.CurrentMessage(), packet.GetMessageHeader());
  } catch (const EBrokenMessage& e) {
    // The reader hands out only whole messages; this guards the invariant.
    AddReport(Wide(std::string("Nachricht übersprungen: ") + e.what()));
    units_[unit]->Complete = false;
    return;
  }
  mail->ParseIds();
  mail->Header.Status = MailStatus::Imported | MailStatus::Unread;
  if ((mail->Attribute() & PackedAttribute::FileAttached) != 0) mail->Header.Status |= MailStatus::FileAttached;
  if (config_.FromUnprotected) mail->Header.Status |= MailStatus::Unprotected;

  const std::string tag = packet.GetMessageHeader().AreaTag.Str();
  TRouteFacts facts;
  TArea* target = FindArea(tag);
  facts.Listed = target != nullptr;
  facts.OnNewArea = config_.OnNewArea;
  facts.Unprotected = config_.FromUnprotected;
  facts.OnUnprotected = config_.OnUnprotected;
  if (!facts.Listed && !facts.Unprotected && facts.OnNewArea != TNewAreaAction::ToBad && context_.FindUplink)
    facts.Uplink = context_.FindUplink(origin);
  const TRoute byTag = RouteByTag(facts);
  if (byTag == TRoute::NewArea) target = NewArea(tag, facts.Uplink);
  if (byTag == TRoute::Bad) target = FixedArea("BAD", AreaType::Badmail);
  if (byTag == TRoute::UnprotectedArea) target = FixedArea(UnprotectedAreaName, AreaType::Badmail);
  // Without a target area (no BAD area) the message is discarded.
  if (target == nullptr) return;
  const TDupeKey key = TDupeChecker::DupeKey(*mail);
  facts.Duplicate = !seen_.insert(key).second;
  // A message the interrupted import stored is stored already, not a duplicate.
  if (recovery_.TakeStored(*target, key)) {
    queued_.push_back({target, key, unit, true});
    return;
  }
  facts.Duplicate = facts.Duplicate || context_.Dupes->IsKnown(key);
  facts.Dupes = config_.Dupes;
  const TRoute route = RouteDuplicate(facts, byTag);
  if (route == TRoute::Drop) return;
  if (route == TRoute::Dupes) {
    target = FixedArea("DUPES", AreaType::Dupes);
    if (target == nullptr) return;
    if (recovery_.TakeStored(*target, key)) {
      queued_.push_back({target, key, unit, true});
      return;
    }
  }

  MarkPersonal(*mail, *target);
  // An area list counts only from a caller that proved the uplink's password.
  if (target->Type() == AreaType::Netmail && context_.Arealists && !config_.FromUnprotected) ImportArealist(*mail);
  if (ApplyFilters(mail, *target, unit)) queued_.push_back({target, key, unit, false});
}

bool TTossRun::ApplyFilters(std::unique_ptr<TMail>& mail, TArea& target, size_t unit) {
  if (!context_.Filters) {
    batch_.Add(target, std::move(mail));
    return true;
  }
  // Areas made for the filters are reported, and they and the filters'
  // address-book changes are saved with the configuration.
  TFilterAreaHost access(*context_.Areas, view_,
                         [this](TArea& area) { AddReport("MSG_NewArea", {TAreaList::ListName(area.Name())}); });
  TFilterOutcome filtered = context_.Filters->Apply(*mail, target, access);
  if (access.ConfigurationChanged()) configChanged_ = true;
  for (const std::u16string& line : filtered.Report) AddReport(line);
  const bool kept = !filtered.Kill;
  if (kept) batch_.Add(target, std::move(mail));
  if (filtered.Kill)
    ++(filtered.Copied ? counters_.FilterMoved : counters_.FilterDeleted);
  else if (filtered.Copied)
    ++counters_.FilterCopied;
  // What the filters made is stored with the import's other messages, as
  // mail of the file the message came from.
  for (auto& [area, made] : filtered.Made) QueueMade(*area, std::move(made), unit);
  return kept;
}

void TTossRun::QueueMade(TArea& area, std::unique_ptr<TMail> mail, size_t unit) {
  const TDupeKey key = TDupeChecker::DupeKey(*mail);
  // The interrupted import stored this copy already.
  if (recovery_.TakeStored(area, key)) {
    queued_.push_back({&area, key, unit, true});
    return;
  }
  batch_.Add(area, std::move(mail));
  queued_.push_back({&area, key, unit, false});
}

TArea* TTossRun::FindArea(const std::string& tag) {
  auto known = areaByTag_.find(tag);
  if (known != areaByTag_.end()) return known->second;
  TArea* area = context_.Areas->FindByName(tag);
  if (area != nullptr) areaByTag_.emplace(tag, area);
  return area;
}

TArea* TTossRun::AddAreaOnOwnerThread(const std::string& name, const std::string& fileName, uint8_t type,
                                      int32_t uplink) {
  TArea* area = nullptr;
  view_.RunOnOwnerThread([&] { area = context_.Areas->AddAreaSilently(name, fileName, type, uplink); });
  if (area != nullptr) configChanged_ = true;
  return area;
}

TArea* TTossRun::FixedArea(const char* name, uint8_t type) {
  if (TArea* area = context_.Areas->FindByName(name)) return area;
  TArea* area = AddAreaOnOwnerThread(name, name, type, -1);
  if (area != nullptr) AddReport("MSG_NewArea", {Wide(name)});
  return area;
}

TArea* TTossRun::NewArea(const std::string& tag, int uplink) {
  if (!newAreas_.Take(tag)) return FixedArea("BAD", AreaType::Badmail);
  // The area list gives a file name that another area has a free form.
  TArea* area = AddAreaOnOwnerThread(tag, MakeFileName(tag), AreaType::Echomail, uplink);
  if (area == nullptr) return FixedArea("BAD", AreaType::Badmail);
  AddReport("MSG_NewArea", {TAreaList::ListName(area->Name())});
  return area;
}

void TTossRun::MarkPersonal(TMail& mail, const TArea& area) {
  const uint8_t charset = mail.CharsetFromKludges();
  const std::u16string toName = DecodeCharset(mail.Header.ToName.View(), charset);
  const std::u16string upperTo = UpperText(toName);
  for (const std::string& sysop : config_.SysopNames) {
    if (UpperText(Wide(sysop)) != upperTo) continue;
    // A name a caller without a password gave is said to be its claim only.
    const std::u16string fromName = DecodeCharset(mail.Header.FromName.View(), charset) +
                                    (config_.FromUnprotected ? TossText("MSG_FromUnprotected") : std::u16string());
    const std::u16string subject = DecodeCharset(mail.Header.Subject.View(), charset);
    const std::u16string areaName = TAreaList::ListName(area.Name());
    ++counters_.ToSysop;
    AddReport("MSG_MsgToSysop", {areaName, fromName, subject});
    view_.AddToSysopLine(areaName + u": " + fromName + u"(" + Wide(AddrToStr(mail.Header.OrigAddr)) + u") \"" +
                         subject + u"\"");
    mail.Header.Status |= MailStatus::ToUser;
  }
}

void TTossRun::ImportArealist(TMail& mail) {
  std::optional<TArealistImport> imported = context_.Arealists->TryImport(mail, view_);
  if (!imported) return;
  mail.Header.Status &= static_cast<uint16_t>(~MailStatus::Unread);
  const uint8_t charset = mail.CharsetFromKludges();
  const std::vector<std::u16string> args = {DecodeCharset(mail.Header.FromName.View(), charset),
                                            DecodeCharset(mail.Header.ToName.View(), charset),
                                            DecodeCharset(mail.Header.Subject.View(), charset), imported->UplinkName,
                                            Num(imported->NewAreas)};
  AddReport("MSG_ReportArealistUsed", args);
  if (imported->NewAreas > 0) view_.ShowInfo(u"Import", TossText("MSG_ArealistUsed", args));
}

void TTossRun::StoreBatch() {
  // The areas this import made are in the saved configuration before any
  // message is stored in them: a crash never leaves stored mail in an area
  // that the next start does not list. Unsaved, nothing is stored.
  const bool saved = batch_.Empty() || SaveConfiguration();
  const std::vector<TArea*> areas = saved ? batch_.Areas(*context_.Areas) : std::vector<TArea*>{};
  // The journal names the record count of every area before anything of
  // this import is stored in it; counts of an interrupted import are kept,
  // so its messages stay recognised until its files are done.
  const size_t listed = journal_.Areas.size();
  std::set<fs::path> journaled;
  for (const TJournalArea& entry : journal_.Areas) journaled.insert(entry.BasePath);
  for (TArea* area : areas) {
    if (!journaled.insert(area->BasePath()).second) continue;
    const int count = StoredCount(*area);
    const std::optional<TJournalArea> kept = recovery_.TakeArea(area->BasePath());
    journal_.Areas.push_back({area->BasePath(), area->Name(), kept ? std::min(kept->CountBefore, count) : count});
  }
  for (TJournalArea& entry : recovery_.TakeRemainingAreas()) journal_.Areas.push_back(std::move(entry));
  if (journal_.Areas.size() > listed) SaveJournal();

  std::set<TArea*> failed;
  batch_.Store(areas, [&](TArea& area, const TTossBatch::TOutcome& outcome) {
    const std::u16string name = TAreaList::ListName(area.Name());
    Caption("MSG_Storing", {name});
    if (!outcome.Stored) {
      failed.insert(&area);
      succeeded_ = false;
      if (failedAreas_.insert(&area).second) {
        std::u16string line = TossText("MSG_StoreErr", {name});
        report_.push_back(line);
        view_.AddReportLine(line);
      }
    }
    view_.AreaStored(area);
    Caption("MSG_Stored", {name});
    storedPerArea_[&area] += outcome.Taken;
    counters_.Written += static_cast<int>(outcome.Taken);
    ShowCounters();
  });
  // Keys are remembered only for stored messages; a file with a message
  // that was not stored stays in the inbound for the next import.
  for (const TQueued& q : queued_) {
    if (q.AlreadyStored || (saved && !failed.contains(q.Area)))
      context_.Dupes->CheckAndAddKey(q.Key);
    else
      units_[q.Unit]->Complete = false;
  }
  queued_.clear();
  seen_.clear();
  // A write that failed (a full disk, most often) fails again for the next
  // messages: the import stops, and what it did not store stays in the
  // inbound for the next one.
  if ((!saved || !failed.empty()) && storeFailure_.empty()) {
    const auto first = std::find_if(areas.begin(), areas.end(), [&](TArea* area) { return failed.contains(area); });
    const std::u16string area = first == areas.end() ? std::u16string() : TAreaList::ListName((*first)->Name());
    storeFailure_ = saved ? TossText("MSG_StoreStopped", {area}) : TossText("MSG_ConfigStopped");
    AddReport(storeFailure_);
  }
}

void TTossRun::SaveJournal() {
  try {
    journal_.Save(context_.Areas->Directory());
  } catch (const EHarbinet& e) {
    AddReport(Wide(e.what()));
  }
}

bool TTossRun::SaveConfiguration() {
  if (!configChanged_ || !context_.SaveConfiguration) return true;
  const std::string error = SaveOnOwnerThread(view_, context_.SaveConfiguration);
  if (error.empty()) {
    configChanged_ = false;
    return true;
  }
  AddReport("MSG_ConfigSaveErr", {Wide(error)});
  succeeded_ = false;
  return false;
}

void TTossRun::Finish() {
  for (int i = 0; i < context_.Areas->Count(); ++i) {
    auto stored = storedPerArea_.find(context_.Areas->Item(i));
    if (stored != storedPerArea_.end() && stored->second > 0)
      AddReport("MSG_AreaStats",
                {TAreaList::ListName(stored->first->Name()),
                 TossCount("MSG_CountMessages", static_cast<long long>(stored->second))});
  }
  bool keysSaved = false;
  try {
    context_.Dupes->Save();
    keysSaved = true;
  } catch (const EHarbinet& e) {
    AddReport(Wide(e.what()));
    succeeded_ = false;
  }
  // Until the configuration lists the new areas, the journal keeps their
  // counts and no file leaves the inbound: the next import tosses the files
  // again, creates the areas again and stores nothing twice.
  if (!SaveConfiguration()) {
    for (const auto& unit : units_)
      if (unit->Opened) LeaveInInbound(unit->Name());
    RemoveTree(work_);
    return;
  }
  if (failedAreas_.empty() && keysSaved) journal_.Areas.clear();
  journal_.Done.clear();
  for (const auto& unit : units_)
    if (unit->Opened && unit->Complete) journal_.Done.push_back(unit->File);
  if (!journal_.Empty()) SaveJournal();
  Caption("MSG_CleaningBackup");
  std::error_code ec;
  for (fs::directory_iterator it(backup_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    if (it->is_regular_file(removeError)) Disk().Remove(it->path());
  }
  journal_.Done.clear();
  for (const auto& unit : units_) {
    if (!unit->Opened) continue;
    if (!unit->Complete) {
      AddReport("MSG_FilesKeptForRetry", {Wide(unit->Name())});
      LeaveInInbound(unit->Name());
      continue;
    }
    if (!MoveToBackup(*unit)) journal_.Done.push_back(unit->File);
  }
  // The moves reach the disk before the journal that names them goes; when
  // that cannot be made sure of, the journal stays as it was and the next
  // import finishes the moves.
  try {
    SyncDirectory(backup_);
    SyncDirectory(config_.Inbound);
    if (journal_.Empty())
      TTossJournal::Remove(context_.Areas->Directory());
    else
      journal_.Save(context_.Areas->Directory());
  } catch (const EHarbinet& e) {
    AddReport(Wide(e.what()));
    succeeded_ = false;
  }
  RemoveTree(work_);
}

void TTossRun::LeaveUntossedFiles() {
  std::set<std::string> taken = done_;
  for (const auto& unit : units_) taken.insert(unit->Name());
  for (const std::vector<std::string>& names : {ListBundles(config_.Inbound), ListPackets(config_.Inbound)})
    for (const std::string& name : names)
      if (!taken.contains(name)) LeaveInInbound(name);
}

bool TTossRun::MoveToBackup(TUnit& unit) {
  const fs::path file = config_.Inbound / unit.Name();
  if (!unit.Damage.empty()) return KeepDamaged(file, unit.Damage);
  const std::u16string name = Wide(unit.Name());
  bool gone = false;
  try {
    MoveFileInto(file, backup_, unit.Name());
    gone = true;
    AddReport(unit.Bundle ? "MSG_BundleBackup" : "MSG_PacketBackup", {name});
  } catch (const EIoError& e) {
    AddReport("MSG_BackupMoveErr", {name, Wide(e.what())});
    const bool removed = Disk().Remove(file) == 0;
    const std::error_code ec(removed ? 0 : errno, std::generic_category());
    gone = removed || ec == std::errc::no_such_file_or_directory;
    if (gone)
      AddReport("MSG_RemovedAfterToss", {name});
    else
      AddReport("MSG_KeptAfterToss", {name, Wide(ec.message())});
  }
  for (const TUnit::TLeftover& leftover : unit.Leftovers) {
    try {
      const std::string placed = MoveFileUnique(leftover.Path, config_.Inbound);
      if (leftover.Failed) {
        AddReport("MSG_PacketLeft", {Wide(placed)});
        LeaveInInbound(placed);
      }
    } catch (const EIoError& e) {
      AddReport(Wide(e.what()));
      succeeded_ = false;
    }
  }
  return gone;
}

void TTossRun::Totals() {
  AddReport("MSG_TotalStats",
            {TossCount("MSG_CountMessages", counters_.Written), TossCount("MSG_CountPackets", counters_.Packets)});
  if (const std::u16string refused = newAreas_.RefusedLine(); !refused.empty()) AddReport(refused);
  if (context_.Filters) {
    for (const auto& [filter, hits] : context_.Filters->Hits())
      if (hits > 0) AddReport("MSG_Filtered", {filter, Num(hits)});
    for (const std::u16string& line : context_.Filters->Undone()) AddReport(line);
  }
  if (counters_.FilterCopied > 0) AddReport("MSG_TotalFiltered", {Num(counters_.FilterCopied)});
  if (counters_.FilterMoved > 0) AddReport("MSG_FilterMoved", {Num(counters_.FilterMoved)});
  if (counters_.FilterDeleted > 0) AddReport("MSG_FilterDeleted", {Num(counters_.FilterDeleted)});
  ShowCounters();
}

void TTossRun::PostImportReport() {
  TReportMessage report;
  report.From = TossText("MSG_REPORTFROM");
  report.To = TossText("MSG_REPORTTO");
  report.Subject = TossText("MSG_REPORTSUBJECT", {Num(counters_.Written)});
  report.Lines = report_;
  report.Origin = TossText("MSG_REPORTORIGIN");
  report.Address = config_.ReportAddress;
  report.Read = config_.ReportRead && Succeeded();
  PostReport(*context_.Areas, report, view_);
}
