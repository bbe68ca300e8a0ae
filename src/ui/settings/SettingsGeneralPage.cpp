#include "ui/settings/SettingsGeneralPage.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "areamgr/LinkList.h"
#include "core/Language.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/CharsetComboController.h"
#include "ui/settings/SettingsInputs.h"

namespace {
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
}  // namespace

TSettingsGeneralPage::TSettingsGeneralPage(const TSettingsLists& lists, const TSettingsHooks& hooks, QWidget* parent)
    : TSettingsPage(parent), lists_(lists), hooks_(hooks) {
  QWidget* page = this;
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
    TAreaProperties::ShowForPrototype(lists_.Areas, lists_.Uplinks, lists_.TextGroups, lists_.Charsets, window());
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
  auto* encodingLayout = new QVBoxLayout(encodingBox);
  encodingLayout->addWidget(encoding_);
  QLabel* encodingNote = NewLabel(QStringLiteral("EncodingNote"),
                                  QStringLiteral("Der Zeichensatz, den eine Area in ihren Eigenschaften hat, geht "
                                                 "diesem vor; neue Areas übernehmen den der Prototyp-Area."),
                                  encodingBox);
  encodingNote->setWordWrap(true);
  encodingLayout->addWidget(encodingNote);
  connect(encoding_, &QComboBox::activated, this, [this] { EncodingChosen(); });

  for (QWidget* box : {languageBox, prototypeBox, reportBox, encodingBox}) layout->addWidget(box);
  layout->addStretch();
}

void TSettingsGeneralPage::ShowValues() {
  const TSettings& s = lists_.Settings;
  FillLanguages();
  TTNTCharsetComboController::Select(encoding_, s.DefaultMsgEncoding);
  reportImport_->setChecked(s.ReportImport);
  reportExport_->setChecked(s.ReportExport);
  reportMailer_->setChecked(s.ReportMailer);
  reportProcess_->setChecked(s.ReportProcess);
}

void TSettingsGeneralPage::StoreValues() {
  TSettings& s = lists_.Settings;
  s.ReportImport = reportImport_->isChecked();
  s.ReportExport = reportExport_->isChecked();
  s.ReportMailer = reportMailer_->isChecked();
  s.ReportProcess = reportProcess_->isChecked();
}

// The language files there are now, and the built-in language that needs none.
void TSettingsGeneralPage::FillLanguages() {
  std::vector<std::string> names = AvailableLanguages(LanguageDirectory());
  if (std::ranges::find(names, std::string(BuiltInLanguage)) == names.end()) names.push_back(BuiltInLanguage);
  std::ranges::sort(names);
  const QSignalBlocker block(language_);
  language_->clear();
  for (const std::string& name : names) language_->addItem(QString::fromStdString(name));
  language_->setCurrentIndex(language_->findText(QString::fromStdString(lists_.Settings.Language)));
}

void TSettingsGeneralPage::LanguageChosen(int index) {
  const std::string name = language_->itemText(index).toStdString();
  if (name.empty() || name == lists_.Settings.Language) return;
  lists_.Settings.Language = name;
  if (hooks_.ApplyLanguage) hooks_.ApplyLanguage(name);
}

void TSettingsGeneralPage::EncodingChosen() {
  const int code = TTNTCharsetComboController::SelectedCode(encoding_);
  lists_.Settings.DefaultMsgEncoding = code > 0 ? code : TSettings{}.DefaultMsgEncoding;
  if (hooks_.RedisplayMessage) hooks_.RedisplayMessage();
}
