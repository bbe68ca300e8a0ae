#include "ui/settings/SettingsTosserPage.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "tosser/PacketProcessor.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/settings/SettingsInputs.h"

namespace {
// The user's names, one a line; blank lines are no names.
std::vector<std::string> NamesOf(const QString& text) {
  std::vector<std::string> names;
  for (const QString& line : text.split(u'\n'))
    if (const QString name = line.trimmed(); !name.isEmpty()) names.push_back(name.toStdString());
  return names;
}
}  // namespace

TSettingsTosserPage::TSettingsTosserPage(TSettings& settings, TPacketProcessors* processors, QWidget* parent)
    : TSettingsPage(parent), settings_(settings), processors_(processors) {
  QWidget* page = this;
  auto* layout = new QVBoxLayout(page);
  auto* box = NewGroup(QStringLiteral("TosserBox"), QStringLiteral(" Einstellungen "), page);
  auto* form = new QFormLayout(box);
  onNewArea_ = NewChoice(QStringLiteral("OnNewArea"), {"automatisch erzeugen", "nach BAD tossen"}, box);
  form->addRow(QStringLiteral("Neue Areas:"), onNewArea_);
  unprotectedArea_ = NewChoice(QStringLiteral("UnprotectedArea"), {"nach BAD tossen", "nach UNPROTECTED tossen"}, box);
  form->addRow(QStringLiteral("Unbekannte Areas ohne Passwort:"), unprotectedArea_);
  tic_ = NewChoice(QStringLiteral("TIC"), {"Beim Import verarbeiten", "Ignorieren"}, box);
  form->addRow(QStringLiteral("TIC Files:"), tic_);
  autoImport_ = NewChoice(QStringLiteral("AutoImport"), {"Nein", "Ja"}, box);
  form->addRow(QStringLiteral("Import nach Poll:"), autoImport_);
  dupes_ = NewChoice(QStringLiteral("Dupes"), {"nach DUPES tossen", "löschen", "ignorieren"}, box);
  form->addRow(QStringLiteral("Dupes:"), dupes_);
  zone_ = NewSpin(QStringLiteral("Zone"), 1, 65535, box);
  form->addRow(QStringLiteral("Standardzone:"), zone_);
  maxNewAreas_ = AddLimitRow(form, QStringLiteral("MaxNewAreas"), QStringLiteral("Neue Areas je Import höchstens:"),
                             QStringLiteral("Die Mails weiterer neuer Areas gehen nach BAD."), 0, 65535, box);
  maxAutoAnswers_ =
      AddLimitRow(form, QStringLiteral("MaxAutoAnswers"), QStringLiteral("Automatische Antworten je Lauf höchstens:"),
                  QString::fromUtf8("Weitere Absender nennt der Bericht; gilt ab dem nächsten Start."), 0, 65535, box);

  auto* namesBox = NewGroup(QStringLiteral("NamesBox"), QStringLiteral(" Namen, unter denen Sie Mail erhalten "), page);
  names_ = new QPlainTextEdit(namesBox);
  names_->setObjectName(QStringLiteral("Names"));
  names_->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(namesBox))->addWidget(names_);

  auto* processorsGroup = NewGroup(QStringLiteral("ProcessorsBox"), QStringLiteral(" Packet-Prozessoren "), page);
  auto* processorForm = new QFormLayout(processorsGroup);
  auto processor = [processorsGroup, processorForm](const char* name, const QString& caption) {
    auto* edit = new QLineEdit(processorsGroup);
    edit->setObjectName(QString::fromLatin1(name));
    processorForm->addRow(caption, edit);
    return edit;
  };
  importProcessor_ = processor("ImportProcessor", QStringLiteral("für Import:"));
  exportProcessor_ = processor("ExportProcessor", QStringLiteral("für Export:"));
  processorsBox_ = processorsGroup;

  layout->addWidget(box);
  layout->addWidget(namesBox, 1);
  layout->addWidget(processorsGroup);
}

void TSettingsTosserPage::ShowValues() {
  const TSettings& s = settings_;
  onNewArea_->setCurrentIndex(s.OnNewArea);
  unprotectedArea_->setCurrentIndex(s.UnprotectedArea);
  tic_->setCurrentIndex(s.TIC);
  autoImport_->setCurrentIndex(s.AutoImport);
  dupes_->setCurrentIndex(s.Dupes);
  zone_->setValue(s.Zone);
  maxNewAreas_->setValue(s.MaxNewAreas);
  maxAutoAnswers_->setValue(s.MaxAutoAnswers);
  QStringList names;
  for (const std::string& name : s.Names) names << QString::fromStdString(name);
  names_->setPlainText(names.join(u'\n'));
  if (const TPacketProcessors* processors = processors_) {
    importProcessor_->setText(QString::fromStdString(processors->Command(TPacketDirection::Import)));
    exportProcessor_->setText(QString::fromStdString(processors->Command(TPacketDirection::Export)));
  }
  processorsBox_->setEnabled(processors_ != nullptr);
}

void TSettingsTosserPage::StoreValues() {
  TSettings& s = settings_;
  s.OnNewArea = onNewArea_->currentIndex();
  s.UnprotectedArea = unprotectedArea_->currentIndex();
  s.TIC = tic_->currentIndex();
  s.AutoImport = autoImport_->currentIndex();
  s.Dupes = dupes_->currentIndex();
  s.Zone = zone_->value();
  s.MaxNewAreas = maxNewAreas_->value();
  s.MaxAutoAnswers = maxAutoAnswers_->value();
  s.Names = NamesOf(names_->toPlainText());
  if (TPacketProcessors* processors = processors_) {
    processors->SetCommand(TPacketDirection::Import, importProcessor_->text().trimmed().toStdString());
    processors->SetCommand(TPacketDirection::Export, exportProcessor_->text().trimmed().toStdString());
  }
}
