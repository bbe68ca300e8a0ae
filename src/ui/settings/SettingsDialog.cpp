#include "ui/settings/SettingsDialog.h"

#include <algorithm>
#include <tuple>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "areamgr/LinkList.h"
#include "core/Errors.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/SettingLooks.h"
#include "ui/msgbase/TextGroupPage.h"
#include "ui/settings/AutoSendProperties.h"
#include "ui/settings/SettingsAutomationPage.h"
#include "ui/settings/SettingsDirectoriesPage.h"
#include "ui/settings/SettingsDisplayPage.h"
#include "ui/settings/SettingsFiltersPage.h"
#include "ui/settings/SettingsGatewayGroup.h"
#include "ui/settings/SettingsGeneralPage.h"
#include "ui/settings/SettingsInputs.h"
#include "ui/settings/SettingsListDefinitionsPage.h"
#include "ui/settings/SettingsListPages.h"
#include "ui/settings/SettingsPageList.h"
#include "ui/settings/SettingsTexts.h"
#include "ui/settings/SettingsTosserPage.h"

namespace {

TColorValue ColorValueOf(const QColor& color) {
  return static_cast<TColorValue>(color.red()) | static_cast<TColorValue>(color.green()) << 8 |
         static_cast<TColorValue>(color.blue()) << 16;
}

TFontSetting FontSettingOf(const QFont& font, int32_t charset) {
  const int32_t style =
      (font.bold() ? 1 : 0) | (font.underline() ? 2 : 0) | (font.italic() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
  return {font.family().toStdString(), std::max(font.pointSize(), 1), charset, style};
}

bool SameFont(const TFontSetting& a, const TFontSetting& b) {
  return std::tie(a.Name, a.Size, a.Charset, a.Style) == std::tie(b.Name, b.Size, b.Charset, b.Style);
}

}  // namespace

TSettingsDialog::TSettingsDialog(TSettingsLists lists, TSettingsHooks hooks, QWidget* parent)
    : QDialog(parent), lists_(lists), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("SettingsDialog"));
  setWindowTitle(QStringLiteral("Optionen"));
  ChooseColour = [this](TColorValue current) -> std::optional<TColorValue> {
    const QColor chosen = QColorDialog::getColor(SettingColor(current, palette()), this);
    if (!chosen.isValid()) return std::nullopt;
    return ColorValueOf(chosen);
  };
  ChooseFont = [this](const TFontSetting& current) -> std::optional<TFontSetting> {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, SettingFont(current), this);
    if (!ok) return std::nullopt;
    return FontSettingOf(chosen, current.Charset);
  };

  const std::function<bool()> mayChange = [this] { return ListsMayChange(); };
  auto* general = new TSettingsGeneralPage(lists_, hooks_);
  TSettingsJobsPage* jobs = nullptr;
  if (lists_.Jobs && lists_.Contacts)
    jobs = new TSettingsJobsPage(
        {*lists_.Jobs, lists_.Areas, *lists_.Contacts, hooks_.SendJobNow, [this] { return JobsMayChange(); }});
  auto* automation = new TSettingsAutomationPage(lists_.Settings, jobs);
  auto* display = new TSettingsDisplayPage(lists_.Settings, ChooseColour, ChooseFont, [this] { Redisplay(); });
  auto* tosser = new TSettingsTosserPage(lists_.Settings, hooks_.PacketProcessors);
  directories_ = new TSettingsDirectoriesPage(lists_.Settings, lists_.Profile);
  auto* gateway = new TSettingsGatewayGroup(lists_.Settings);
  pages_ = {general, automation, display, tosser, directories_, gateway};
  textGroups_ = new TTextGroupPage(lists_.TextGroups, [this] {
    const std::vector<std::string>& names = lists_.Settings.Names;
    return QString::fromStdString(names.empty() ? std::string("Sysop") : names.front()).toStdU16String();
  });
  uplinks_ = new TSettingsUplinksPage(lists_, hooks_, mayChange);

  pageList_ = new TSettingsPageList(this);
  pageList_->AddPage(general, QStringLiteral("Allgemein"));
  pageList_->AddPage(automation, QStringLiteral("Automatisierung"));
  pageList_->AddPage(display, QStringLiteral("Anzeige"));
  pageList_->AddPage(new TSettingsFiltersPage(lists_, mayChange), QStringLiteral("Filter"));
  using TDefinitions = TSettingsListDefinitionsPage;
  pageList_->AddPage(new TDefinitions(TDefinitions::TKind::Nodelists, lists_.Nodelists, lists_.Settings),
                     QStringLiteral("Nodelisten"));
  pageList_->AddPage(new TDefinitions(TDefinitions::TKind::Pointlists, lists_.Pointlists, lists_.Settings),
                     QStringLiteral("Pointlisten"));
  pageList_->AddPage(new TSettingsPackersPage(lists_.Packers, mayChange), QStringLiteral("Packer"));
  pageList_->AddPage(textGroups_, QStringLiteral("Textgruppen"));
  pageList_->AddPage(tosser, QStringLiteral("Tosser"));
  auto* connections = new QWidget;
  auto* connectionsLayout = new QVBoxLayout(connections);
  connectionsLayout->addWidget(uplinks_, 1);
  connectionsLayout->addWidget(gateway);
  pageList_->AddPage(connections, QStringLiteral("Verbindungen"));
  pageList_->AddPage(new TSettingsMailboxesPage(lists_, mayChange), QStringLiteral("Mailboxen"));
  pageList_->AddPage(directories_, QStringLiteral("Verzeichnisse"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = NewButton(QStringLiteral("BtnOK"), QStringLiteral("&OK"), buttons);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(NewButton(QStringLiteral("BtnCancel"), QStringLiteral("&Abbrechen"), buttons),
                     QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pageList_);
  layout->addWidget(buttons);

  auto* lang = new TsmlFormLangRes(this, "TSettingsDialog");
  QStringList ignored{QStringLiteral("Language"),    QStringLiteral("DefaultEncoding"), QStringLiteral("Names"),
                      QStringLiteral("UplinksList"), QStringLiteral("MailboxesList"),   QStringLiteral("PackersList"),
                      QStringLiteral("JobsList")};
  ignored << TSettingsListDefinitionsPage::FieldNames();
  ignored << TSettingsDirectoriesPage::FieldNames();
  ignored << TSettingsFiltersPage::ListNames();
  ignored << QStringLiteral("GatewayAddress") << QStringLiteral("GatewayAddressReason")
          << QStringLiteral("GatewayName");
  lang->IgnoreControls = ignored;
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

TSettingsDialog::~TSettingsDialog() = default;

void TSettingsDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) ShowValues();
  QDialog::showEvent(event);
}

void TSettingsDialog::ShowValues() {
  const TSettings& s = lists_.Settings;
  shown_ = {s.Language,       s.DefaultMsgEncoding, s.XBGCol,       s.XTextCol,        s.XQuoteCol,     s.XKludgeCol,
            s.MailreaderFont, s.XEditorBGCol,       s.XEditorFGCol, s.XEditorQuoteCol, s.MaileditorFont};
  for (TSettingsPage* page : pages_) page->ShowValues();
  uplinks_->Select(lists_.Uplinks.Count() > 0 ? 0 : -1);
  textGroups_->RefreshPanel();
}

void TSettingsDialog::Redisplay() {
  if (hooks_.RedisplayMessage) hooks_.RedisplayMessage();
}

bool TSettingsDialog::ListsMayChange() {
  if (!hooks_.WorkRunning || !hooks_.WorkRunning()) return true;
  TBoxNotifier(this).ShowInfo(SettingsMsg("MSG_ListInUse").toStdU16String());
  return false;
}

bool TSettingsDialog::JobsMayChange() {
  if (!hooks_.DueJobsRunning || !hooks_.DueJobsRunning()) return true;
  TBoxNotifier(this).ShowInfo(AutoSendWindowText("MSG_JobsBusy").toStdU16String());
  return false;
}

bool TSettingsDialog::StoreValues() {
  for (TSettingsPage* page : pages_)
    if (!page->Usable()) {
      pageList_->SetCurrentPage(page);
      return false;
    }
  for (TSettingsPage* page : pages_) page->StoreValues();
  return true;
}

void TSettingsDialog::accept() {
  if (!StoreValues()) return;
  try {
    if (hooks_.SaveConfiguration) hooks_.SaveConfiguration();
  } catch (const EHarbinet& e) {
    TBoxNotifier(this).ShowError(SettingsMsg("MSG_CannotSave", {QString::fromUtf8(e.what())}).toStdU16String());
    return;
  }
  QDialog::accept();
}

void TSettingsDialog::reject() {
  TSettings& s = lists_.Settings;
  if (s.Language != shown_.Language) {
    s.Language = shown_.Language;
    if (hooks_.ApplyLanguage) hooks_.ApplyLanguage(shown_.Language);
  }
  const bool displayChanged = s.DefaultMsgEncoding != shown_.DefaultMsgEncoding || s.XBGCol != shown_.Background ||
                              s.XTextCol != shown_.Text || s.XQuoteCol != shown_.Quote ||
                              s.XKludgeCol != shown_.Kludge || !SameFont(s.MailreaderFont, shown_.Font) ||
                              s.XEditorBGCol != shown_.EditorBackground || s.XEditorFGCol != shown_.EditorText ||
                              s.XEditorQuoteCol != shown_.EditorQuote || !SameFont(s.MaileditorFont, shown_.EditorFont);
  s.DefaultMsgEncoding = shown_.DefaultMsgEncoding;
  s.XBGCol = shown_.Background;
  s.XTextCol = shown_.Text;
  s.XQuoteCol = shown_.Quote;
  s.XKludgeCol = shown_.Kludge;
  s.MailreaderFont = shown_.Font;
  s.XEditorBGCol = shown_.EditorBackground;
  s.XEditorFGCol = shown_.EditorText;
  s.XEditorQuoteCol = shown_.EditorQuote;
  s.MaileditorFont = shown_.EditorFont;
  if (displayChanged) Redisplay();
  QDialog::reject();
}

// The reasons beside the directories are composed texts; the page names
// take their room.
void TSettingsDialog::Retranslate() {
  RefreshEntryReasons(this);
  pageList_->FitList();
}
