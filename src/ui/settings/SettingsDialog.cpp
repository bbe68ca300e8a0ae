#include "ui/settings/SettingsDialog.h"

#include <unistd.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <tuple>

#include "areamgr/LinkList.h"
#include "core/Errors.h"
#include "core/Language.h"
#include "core/MsgLangRes.h"
#include "core/Profile.h"
#include "mailer/MBList.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/TextGroupList.h"
#include "tosser/PacketProcessor.h"
#include "tosser/PckList.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/areamgr/NetLinkProperties.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/common/SettingLooks.h"
#include "ui/mailer/MBProperties.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/CharsetComboController.h"
#include "ui/msgbase/TextGroupPage.h"
#include "ui/settings/SettingsListPage.h"
#include "ui/tosser/PackerProperties.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_LastLink", u"Die letzte Verbindung kann nicht gelöscht werden!"},
    {"MSG_ListInUse", u"Diese Liste kann nicht geändert werden, solange ein Import läuft."},
    {"MSG_NewPacker", u"Neuer Packer"},
    {"MSG_PackCommand", u"Packkommando"},
    {"MSG_UnpackCommand", u"Entpackkommando"},
    {"MSG_NewMailbox", u"ACME Mailbox"},
    {"MSG_NewMailboxSysop", u"Sysop"},
    {"MSG_NotADirectory", u"%s ist kein Verzeichnis"},
    {"MSG_CannotCreateIn", u"In %s kann kein Verzeichnis angelegt werden"},
    {"MSG_CannotSave", u"Die Einstellungen konnten nicht gespeichert werden: %s"},
};
const TsmlMsgLangRes Messages("TSettingsDialog", Texts);

QString Msg(const char* key, const QStringList& args = {}) { return LangText(Messages, key, args); }

// The address a new mailbox starts with.
constexpr TFidoAddr NewMailboxAddress{2, 8, 15, 0};

struct TDirectoryRow {
  const char* Key;    // the "Paths" value
  const char* Label;
  int Group;          // index into DirectoryGroups
};
constexpr const char* DirectoryGroups[][2] = {
    {"MailerBox", " Mailer "}, {"ListsBox", " Listenverzeichnisse "}, {"DataBox", " Datenhaltung "}};
constexpr TDirectoryRow DirectoryRows[] = {
    {"Inbound", "Inbound *", 0},
    {"Unprotected", "Inbound ohne Passwort *", 0},
    {"Outbound", "Outbound *", 0},
    {"FTSLists", "FTS Listen *", 1},
    {"HBLists", "HB Listen *", 1},
    {"Messagebase", "Nachrichten *", 2},
    {"Filebase", "Dateien *", 2},
};

// The language box: opening it lists the language files there are now.
class TLanguageBox : public QComboBox {
public:
  TLanguageBox(std::function<void()> refill, QWidget* parent) : QComboBox(parent), refill_(std::move(refill)) {}
  void showPopup() override {
    refill_();
    QComboBox::showPopup();
  }

private:
  std::function<void()> refill_;
};

// The directory's field: "Path" + its "Paths" value.
QString FieldName(const TDirectoryRow& row) { return QStringLiteral("Path") + QString::fromLatin1(row.Key); }

QComboBox* NewChoice(const QString& objectName, std::initializer_list<const char*> items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  return box;
}

QGroupBox* NewGroup(const QString& objectName, const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(objectName);
  return box;
}

QPushButton* NewButton(const QString& objectName, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  return button;
}

// Why `dir` cannot be used as a directory; empty when it exists or can be
// made (its nearest existing parent is a directory the user may write in).
QString DirectoryProblem(std::filesystem::path dir) {
  if (!dir.has_filename()) dir = dir.parent_path();
  for (std::filesystem::path path = dir;; path = path.parent_path()) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    const QString shown = QString::fromStdString(path.string());
    if (std::filesystem::exists(status)) {
      if (!std::filesystem::is_directory(status)) return Msg("MSG_NotADirectory", {shown});
      if (path != dir && access(path.c_str(), W_OK | X_OK) != 0) return Msg("MSG_CannotCreateIn", {shown});
      return {};
    }
    if (path == path.parent_path()) return Msg("MSG_CannotCreateIn", {shown});
  }
}

TColorValue ColorValueOf(const QColor& color) {
  return static_cast<TColorValue>(color.red()) | static_cast<TColorValue>(color.green()) << 8 |
         static_cast<TColorValue>(color.blue()) << 16;
}

TFontSetting FontSettingOf(const QFont& font, int32_t charset) {
  const int32_t style = (font.bold() ? 1 : 0) | (font.underline() ? 2 : 0) | (font.italic() ? 4 : 0) |
                        (font.strikeOut() ? 8 : 0);
  return {font.family().toStdString(), std::max(font.pointSize(), 1), charset, style};
}

bool SameFont(const TFontSetting& a, const TFontSetting& b) {
  return std::tie(a.Name, a.Size, a.Charset, a.Style) == std::tie(b.Name, b.Size, b.Charset, b.Style);
}

// Deleting and moving entries of `list` when `mayChange` allows it (a
// positioned list reports the change to those who hold positions in it).
template <class TList>
TSettingsListPage::TActions GuardedEdits(TList& list, const std::function<bool()>& mayChange) {
  TSettingsListPage::TActions actions;
  actions.Delete = [&list, mayChange](int row) {
    if (mayChange()) list.Delete(row);
  };
  actions.MoveUp = [&list, mayChange](int row) {
    if (mayChange()) list.MoveUp(row);
  };
  actions.MoveDown = [&list, mayChange](int row) {
    if (mayChange()) list.MoveDown(row);
  };
  return actions;
}

// The user's names, one a line; blank lines are no names.
std::vector<std::string> NamesOf(const QString& text) {
  std::vector<std::string> names;
  for (const QString& line : text.split(u'\n'))
    if (const QString name = line.trimmed(); !name.isEmpty()) names.push_back(name.toStdString());
  return names;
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

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("PageControl"));
  tabs_->addTab(BuildGeneralPage(), QStringLiteral("Allgemein"));
  tabs_->addTab(BuildAutomationPage(), QStringLiteral("Automatisierung"));
  tabs_->addTab(BuildDisplayPage(), QStringLiteral("Anzeige"));
  BuildListPages();
  tabs_->addTab(BuildTosserPage(), QStringLiteral("Tosser"));
  tabs_->addTab(uplinks_, QStringLiteral("Verbindungen"));
  tabs_->addTab(mailboxes_, QStringLiteral("Mailboxen"));
  directoriesPage_ = BuildDirectoriesPage();
  tabs_->addTab(directoriesPage_, QStringLiteral("Verzeichnisse"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = NewButton(QStringLiteral("BtnOK"), QStringLiteral("&OK"), buttons);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(NewButton(QStringLiteral("BtnCancel"), QStringLiteral("&Abbrechen"), buttons),
                     QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);

  auto* lang = new TsmlFormLangRes(this, "TSettingsDialog");
  QStringList ignored{QStringLiteral("Language"), QStringLiteral("DefaultEncoding"), QStringLiteral("Names"),
                      QStringLiteral("UplinksList"), QStringLiteral("MailboxesList"),
                      QStringLiteral("PackersList")};
  for (const TDirectoryRow& row : DirectoryRows) ignored << FieldName(row) << FieldName(row) + "Reason";
  lang->IgnoreControls = ignored;
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

TSettingsDialog::~TSettingsDialog() = default;

QWidget* TSettingsDialog::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);

  auto* languageBox = NewGroup(QStringLiteral("LanguageBox"), QStringLiteral(" Sprache "), page);
  language_ = new TLanguageBox([this] { FillLanguages(); }, languageBox);
  language_->setObjectName(QStringLiteral("Language"));
  (new QVBoxLayout(languageBox))->addWidget(language_);
  connect(language_, &QComboBox::activated, this, [this](int index) { LanguageChosen(index); });

  auto* prototypeBox = NewGroup(QStringLiteral("PrototypeBox"), QStringLiteral(" Prototyp Area "), page);
  auto* prototype = NewButton(QStringLiteral("PrototypeProperties"), QStringLiteral("&Eigenschaften"), prototypeBox);
  (new QHBoxLayout(prototypeBox))->addWidget(prototype, 0, Qt::AlignLeft);
  connect(prototype, &QPushButton::clicked, this, [this] {
    TAreaProperties::ShowForPrototype(lists_.Areas, lists_.Uplinks, lists_.TextGroups, lists_.Charsets, this);
  });

  auto* reportBox = NewGroup(QStringLiteral("ReportBox"), QStringLiteral(" Reporte "), page);
  auto* reports = new QHBoxLayout(reportBox);
  reportImport_ = NewCheck(QStringLiteral("ReportImport"), QStringLiteral("Import"), reportBox);
  reportExport_ = NewCheck(QStringLiteral("ReportExport"), QStringLiteral("Export"), reportBox);
  reportMailer_ = NewCheck(QStringLiteral("ReportMailer"), QStringLiteral("Mailer"), reportBox);
  reportProcess_ = NewCheck(QStringLiteral("ReportProcess"), QStringLiteral("Listenupdate"), reportBox);
  for (QCheckBox* box : {reportImport_, reportExport_, reportMailer_, reportProcess_}) reports->addWidget(box);

  auto* encodingBox = NewGroup(QStringLiteral("EncodingBox"), QStringLiteral(" Standardkodierung "), page);
  encoding_ = new QComboBox(encodingBox);
  encoding_->setObjectName(QStringLiteral("DefaultEncoding"));
  (new TTNTCharsetComboController(lists_.Charsets, this))->Attach(encoding_);
  (new QVBoxLayout(encodingBox))->addWidget(encoding_);
  connect(encoding_, &QComboBox::activated, this, [this] { EncodingChosen(); });

  for (QWidget* box : {languageBox, prototypeBox, reportBox, encodingBox}) layout->addWidget(box);
  layout->addStretch();
  return page;
}

QWidget* TSettingsDialog::BuildAutomationPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = NewGroup(QStringLiteral("ProcessesBox"), QStringLiteral(" Automatische Prozesse "), page);
  auto* form = new QFormLayout(box);
  const auto when = {"Niemals", "Programmstart", "Programmende", "Programmstart und -ende"};
  maintain_ = NewChoice(QStringLiteral("Maintain"), when, box);
  form->addRow(QString::fromUtf8("Aufräumen:"), maintain_);
  optimize_ = NewChoice(QStringLiteral("Optimize"), when, box);
  form->addRow(QStringLiteral("Optimieren:"), optimize_);
  layout->addWidget(box);
  layout->addStretch();
  return page;
}

QWidget* TSettingsDialog::BuildDisplayPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = NewGroup(QStringLiteral("ReaderBox"), QStringLiteral(" Nachrichtenanzeige "), page);
  auto* buttons = new QHBoxLayout(box);
  const std::pair<const char*, TColorValue TSettings::*> colours[] = {
      {"ReaderBackground", &TSettings::XBGCol},
      {"ReaderText", &TSettings::XTextCol},
      {"ReaderQuote", &TSettings::XQuoteCol},
      {"ReaderKludge", &TSettings::XKludgeCol},
  };
  const char* captions[] = {"Hintergrund", "Nachrichtentext", "Zitate", "Kontrollinformation"};
  for (size_t i = 0; i < std::size(colours); ++i) {
    auto* button = NewButton(QString::fromLatin1(colours[i].first), QString::fromUtf8(captions[i]), box);
    connect(button, &QPushButton::clicked, this, [this, colour = colours[i].second] { PickColour(colour); });
    buttons->addWidget(button);
  }
  auto* font = NewButton(QStringLiteral("ReaderFont"), QStringLiteral("Zeichensatz ..."), box);
  connect(font, &QPushButton::clicked, this, [this] { PickFont(); });
  buttons->addWidget(font);
  layout->addWidget(box);
  layout->addStretch();
  return page;
}

void TSettingsDialog::BuildListPages() {
  const std::function<bool()> mayChange = [this] { return ListsMayChange(); };

  TPckList& packers = lists_.Packers;
  TSettingsListPage::TActions packerActions = GuardedEdits(packers, mayChange);
  packerActions.Add = [this, &packers] {
    if (!ListsMayChange()) return;
    auto packer = std::make_unique<TPacker>();
    packer->Pack = Msg("MSG_PackCommand").toStdString();
    packer->UnPack = Msg("MSG_UnpackCommand").toStdString();
    const int row = packers.Add(Msg("MSG_NewPacker").toStdU16String(), std::move(packer));
    packers_->Select(row);
    TPackerProperties::ShowFor(*packers.Item(row), packers, this);
  };
  packerActions.Properties = [this, &packers](int row) { TPackerProperties::ShowFor(*packers.Item(row), packers, this); };
  packers_ = new TSettingsListPage(packers, QStringLiteral("Packers"), QStringLiteral(" Packer "), packerActions);
  tabs_->addTab(packers_, QStringLiteral("Packer"));

  textGroups_ = new TTextGroupPage(lists_.TextGroups, [this] {
    const std::vector<std::string>& names = lists_.Settings.Names;
    return QString::fromStdString(names.empty() ? std::string("Sysop") : names.front()).toStdU16String();
  });
  tabs_->addTab(textGroups_, QStringLiteral("Textgruppen"));

  // Uplinks come and go through their assistants.
  TLinkList& uplinks = lists_.Uplinks;
  TSettingsListPage::TActions uplinkActions = GuardedEdits(uplinks, mayChange);
  uplinkActions.Add = [this] {
    if (ListsMayChange() && hooks_.AddLink) hooks_.AddLink();
  };
  uplinkActions.Delete = [this, &uplinks](int row) {
    if (uplinks.Count() < 2) {
      TBoxNotifier(this).ShowInfo(Msg("MSG_LastLink").toStdU16String());
      return;
    }
    if (ListsMayChange() && hooks_.KillLink) hooks_.KillLink(*uplinks.Item(row));
  };
  uplinkActions.Properties = [this, &uplinks](int row) {
    TNetLinkProperties::ShowFor(*uplinks.Item(row), uplinks, lists_.Mailboxes, this);
  };
  uplinkActions.MayDelete = [&uplinks] { return uplinks.Count() >= 2; };
  uplinks_ =
      new TSettingsListPage(uplinks, QStringLiteral("Uplinks"), QStringLiteral(" Fidostyle Uplinks "), uplinkActions);

  TMBList& mailboxes = lists_.Mailboxes;
  TSettingsListPage::TActions mailboxActions = GuardedEdits(mailboxes, mayChange);
  mailboxActions.Add = [this, &mailboxes] {
    if (!ListsMayChange()) return;
    auto box = std::make_unique<TMailBox>();
    box->Name = Msg("MSG_NewMailbox").toStdU16String();
    box->Sysop = Msg("MSG_NewMailboxSysop").toStdU16String();
    box->Address.SetAddress(NewMailboxAddress);
    const int row = mailboxes.AddMailBox(std::move(box));
    mailboxes_->Select(row);
    TMBProperties::ShowFor(*mailboxes.Item(row), mailboxes, this, &lists_.Uplinks);
  };
  mailboxActions.Properties = [this, &mailboxes](int row) {
    TMBProperties::ShowFor(*mailboxes.Item(row), mailboxes, this, &lists_.Uplinks);
  };
  mailboxes_ =
      new TSettingsListPage(mailboxes, QStringLiteral("Mailboxes"), QStringLiteral(" Mailboxen "), mailboxActions);
}

QWidget* TSettingsDialog::BuildTosserPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* box = NewGroup(QStringLiteral("TosserBox"), QStringLiteral(" Einstellungen "), page);
  auto* form = new QFormLayout(box);
  onNewArea_ = NewChoice(QStringLiteral("OnNewArea"), {"automatisch erzeugen", "nach BAD tossen"}, box);
  form->addRow(QStringLiteral("Neue Areas:"), onNewArea_);
  tic_ = NewChoice(QStringLiteral("TIC"), {"Beim Import verarbeiten", "Ignorieren"}, box);
  form->addRow(QStringLiteral("TIC Files:"), tic_);
  autoImport_ = NewChoice(QStringLiteral("AutoImport"), {"Nein", "Ja"}, box);
  form->addRow(QStringLiteral("Import nach Poll:"), autoImport_);
  dupes_ = NewChoice(QStringLiteral("Dupes"), {"nach DUPES tossen", "löschen", "ignorieren"}, box);
  form->addRow(QStringLiteral("Dupes:"), dupes_);
  zone_ = NewSpin(QStringLiteral("Zone"), 1, 65535, box);
  form->addRow(QStringLiteral("Standardzone:"), zone_);

  auto* namesBox =
      NewGroup(QStringLiteral("NamesBox"), QStringLiteral(" Namen, unter denen Sie Mail erhalten "), page);
  names_ = new QPlainTextEdit(namesBox);
  names_->setObjectName(QStringLiteral("Names"));
  names_->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(namesBox))->addWidget(names_);

  auto* processors = NewGroup(QStringLiteral("ProcessorsBox"), QStringLiteral(" Packet-Prozessoren "), page);
  auto* processorForm = new QFormLayout(processors);
  auto processor = [processors, processorForm](const char* name, const QString& caption) {
    auto* edit = new QLineEdit(processors);
    edit->setObjectName(QString::fromLatin1(name));
    processorForm->addRow(caption, edit);
    return edit;
  };
  importProcessor_ = processor("ImportProcessor", QStringLiteral("für Import:"));
  exportProcessor_ = processor("ExportProcessor", QStringLiteral("für Export:"));
  processorsBox_ = processors;

  layout->addWidget(box);
  layout->addWidget(namesBox, 1);
  layout->addWidget(processors);
  return page;
}

QWidget* TSettingsDialog::BuildDirectoriesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  std::vector<QFormLayout*> forms;
  for (const auto& [name, title] : DirectoryGroups) {
    auto* box = NewGroup(QString::fromLatin1(name), QString::fromLatin1(title), page);
    forms.push_back(new QFormLayout(box));
    layout->addWidget(box);
  }
  for (const TDirectoryRow& row : DirectoryRows) {
    QWidget* box = forms[row.Group]->parentWidget();
    QLineEdit* edit = NewEdit(FieldName(row), box);
    auto* reason = new TEntryReason(edit, [this](const QString& text) { return DirectoryReason(text); }, box);
    reason->setObjectName(FieldName(row) + "Reason");
    reason->setWordWrap(true);
    auto* field = new QVBoxLayout;
    field->addWidget(edit);
    field->addWidget(reason);
    forms[row.Group]->addRow(QString::fromUtf8(row.Label), field);
    forms[row.Group]->labelForField(field)->setObjectName(FieldName(row) + "Label");
    directories_.push_back({row.Key, edit, reason});
  }
  auto* note = NewLabel(QStringLiteral("DirectoriesNote"),
                        QString::fromUtf8("* Änderungen werden erst beim nächsten Start aktiv. Sie müssen die Daten "
                                          "ggf. manuell kopieren, sofern Sie dies wünschen!"),
                        page);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch();
  return page;
}

void TSettingsDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) ShowValues();
  QDialog::showEvent(event);
}

void TSettingsDialog::ShowValues() {
  const TSettings& s = lists_.Settings;
  shown_ = {s.Language, s.DefaultMsgEncoding, s.XBGCol, s.XTextCol, s.XQuoteCol, s.XKludgeCol, s.MailreaderFont};
  FillLanguages();
  TTNTCharsetComboController::Select(encoding_, s.DefaultMsgEncoding);
  reportImport_->setChecked(s.ReportImport);
  reportExport_->setChecked(s.ReportExport);
  reportMailer_->setChecked(s.ReportMailer);
  reportProcess_->setChecked(s.ReportProcess);
  maintain_->setCurrentIndex(s.Maintain);
  optimize_->setCurrentIndex(s.Optimize);
  onNewArea_->setCurrentIndex(s.OnNewArea);
  tic_->setCurrentIndex(s.TIC);
  autoImport_->setCurrentIndex(s.AutoImport);
  dupes_->setCurrentIndex(s.Dupes);
  zone_->setValue(s.Zone);
  QStringList names;
  for (const std::string& name : s.Names) names << QString::fromStdString(name);
  names_->setPlainText(names.join(u'\n'));
  if (const TPacketProcessors* processors = hooks_.PacketProcessors) {
    importProcessor_->setText(QString::fromStdString(processors->Command(TPacketDirection::Import)));
    exportProcessor_->setText(QString::fromStdString(processors->Command(TPacketDirection::Export)));
  }
  processorsBox_->setEnabled(hooks_.PacketProcessors != nullptr);
  for (const TDirectoryField& field : directories_)
    field.Edit->setText(QString::fromStdString(s.NextStartPath(field.Key)));
  uplinks_->Select(lists_.Uplinks.Count() > 0 ? 0 : -1);
  textGroups_->RefreshPanel();
}

// The language files there are now, and the built-in language that needs none.
void TSettingsDialog::FillLanguages() {
  std::vector<std::string> names = AvailableLanguages(LanguageDirectory());
  if (std::ranges::find(names, std::string(BuiltInLanguage)) == names.end()) names.push_back(BuiltInLanguage);
  std::ranges::sort(names);
  const QSignalBlocker block(language_);
  language_->clear();
  for (const std::string& name : names) language_->addItem(QString::fromStdString(name));
  language_->setCurrentIndex(language_->findText(QString::fromStdString(lists_.Settings.Language)));
}

void TSettingsDialog::LanguageChosen(int index) {
  const std::string name = language_->itemText(index).toStdString();
  if (name.empty() || name == lists_.Settings.Language) return;
  lists_.Settings.Language = name;
  if (hooks_.ApplyLanguage) hooks_.ApplyLanguage(name);
}

void TSettingsDialog::EncodingChosen() {
  const int code = TTNTCharsetComboController::SelectedCode(encoding_);
  lists_.Settings.DefaultMsgEncoding = code > 0 ? code : TSettings{}.DefaultMsgEncoding;
  Redisplay();
}

void TSettingsDialog::PickColour(TColorValue TSettings::*colour) {
  if (const std::optional<TColorValue> chosen = ChooseColour(lists_.Settings.*colour)) {
    lists_.Settings.*colour = *chosen;
    Redisplay();
  }
}

void TSettingsDialog::PickFont() {
  if (const std::optional<TFontSetting> chosen = ChooseFont(lists_.Settings.MailreaderFont)) {
    lists_.Settings.MailreaderFont = *chosen;
    Redisplay();
  }
}

void TSettingsDialog::Redisplay() {
  if (hooks_.RedisplayMessage) hooks_.RedisplayMessage();
}

// An empty value is the default directory.
QString TSettingsDialog::DirectoryReason(const QString& typed) const {
  const QString text = typed.trimmed();
  return text.isEmpty() ? QString()
                        : DirectoryProblem(ResolveDirectory(text.toStdString(), lists_.Profile.ProgramDir()));
}

bool TSettingsDialog::ListsMayChange() {
  if (!hooks_.WorkRunning || !hooks_.WorkRunning()) return true;
  TBoxNotifier(this).ShowInfo(Msg("MSG_ListInUse").toStdU16String());
  return false;
}

bool TSettingsDialog::StoreValues() {
  // The disk may have changed since the values were typed.
  bool usable = true;
  for (const TDirectoryField& field : directories_) {
    field.Reason->Refresh();
    usable = usable && field.Reason->Right();
  }
  if (!usable) {
    tabs_->setCurrentWidget(directoriesPage_);
    return false;
  }
  TSettings& s = lists_.Settings;
  s.ReportImport = reportImport_->isChecked();
  s.ReportExport = reportExport_->isChecked();
  s.ReportMailer = reportMailer_->isChecked();
  s.ReportProcess = reportProcess_->isChecked();
  s.Maintain = maintain_->currentIndex();
  s.Optimize = optimize_->currentIndex();
  s.OnNewArea = onNewArea_->currentIndex();
  s.TIC = tic_->currentIndex();
  s.AutoImport = autoImport_->currentIndex();
  s.Dupes = dupes_->currentIndex();
  s.Zone = zone_->value();
  s.Names = NamesOf(names_->toPlainText());
  if (TPacketProcessors* processors = hooks_.PacketProcessors) {
    processors->SetCommand(TPacketDirection::Import, importProcessor_->text().trimmed().toStdString());
    processors->SetCommand(TPacketDirection::Export, exportProcessor_->text().trimmed().toStdString());
  }
  for (const TDirectoryField& field : directories_)
    if (const std::string typed = field.Edit->text().trimmed().toStdString(); typed != s.NextStartPath(field.Key))
      s.SetNextStartPath(field.Key, typed);
  return true;
}

void TSettingsDialog::accept() {
  if (!StoreValues()) return;
  try {
    if (hooks_.SaveConfiguration) hooks_.SaveConfiguration();
  } catch (const EHarbinet& e) {
    TBoxNotifier(this).ShowError(Msg("MSG_CannotSave", {QString::fromUtf8(e.what())}).toStdU16String());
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
                              s.XKludgeCol != shown_.Kludge || !SameFont(s.MailreaderFont, shown_.Font);
  s.DefaultMsgEncoding = shown_.DefaultMsgEncoding;
  s.XBGCol = shown_.Background;
  s.XTextCol = shown_.Text;
  s.XQuoteCol = shown_.Quote;
  s.XKludgeCol = shown_.Kludge;
  s.MailreaderFont = shown_.Font;
  if (displayChanged) Redisplay();
  QDialog::reject();
}

// The reasons beside the directories are composed texts.
void TSettingsDialog::Retranslate() { RefreshEntryReasons(this); }
