#include "ui/tosser/HatchAssistant.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "areamgr/AreaManager.h"
#include "areamgr/LinkList.h"
#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "outbound/Outbound.h"
#include "tosser/Hatch.h"
#include "tosser/HatchDescription.h"
#include "ui/areamgr/NetLinkProperties.h"
#include "ui/common/FormLangRes.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_NoDescription", u"Keine Beschreibung"},
};
const TsmlMsgLangRes Messages("THatchAss", Texts);

fs::path PathOf(const QLineEdit* edit) { return fs::path(edit->text().trimmed().toStdString()); }
}  // namespace

THatchAss::THatchAss(THatchContext context, QWidget* parent) : TAssistant(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("HatchAss"));
  setWindowTitle(QStringLiteral("Datei hatchen"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  QWidget* intro = NewPage(QStringLiteral("Intro"));
  AddTitle(intro, QStringLiteral("TitleIntro"), QStringLiteral("Hinweis"));
  AddText(intro, QStringLiteral("LblIntro"),
          QStringLiteral("Dieser Assistent hilft Ihnen, eine Datei in eine Filearea zu schicken. "));
  AddText(intro, QStringLiteral("LblWarning"),
          QString::fromUtf8("Sie sollten nur dann Dateien in Fileareas hatchen, wenn dies auch erwünscht ist! Achten "
                            "Sie also darauf, daß die Datei in die richtige Area geschickt wird und dort auch "
                            "erwünscht ist!"));
  AddPage(intro);

  QWidget* filePage = NewPage(QStringLiteral("FilePage"));
  AddTitle(filePage, QStringLiteral("TitleFile"), QString::fromUtf8("Datei wählen"));
  AddText(filePage, QStringLiteral("LblFile"), QString::fromUtf8("Bitte wählen Sie nun die zu hatchende Datei!"));
  auto* fileRow = new QHBoxLayout;
  filename_ = new QLineEdit(filePage);
  filename_->setObjectName(QStringLiteral("Filename"));
  auto* browse = new QPushButton(QStringLiteral("..."), filePage);
  browse->setObjectName(QStringLiteral("BtnBrowse"));
  fileRow->addWidget(filename_, 1);
  fileRow->addWidget(browse);
  qobject_cast<QVBoxLayout*>(filePage->layout())->addLayout(fileRow);
  qobject_cast<QVBoxLayout*>(filePage->layout())->addStretch();
  connect(filename_, &QLineEdit::textChanged, this, &THatchAss::UpdateButtons);
  connect(browse, &QPushButton::clicked, this, &THatchAss::Browse);
  AddPage(filePage);

  QWidget* killPage = NewPage(QStringLiteral("KillPage"));
  AddTitle(killPage, QStringLiteral("TitleKill"), QStringLiteral("Originaldatei löschen ?"));
  AddText(killPage, QStringLiteral("LblKill"),
          QString::fromUtf8("Soll die Orignaldatei nach dem Senden gelöscht werden?"));
  killYes_ = new QRadioButton(
      QString::fromUtf8("Ja, die Originaldatei ist dann nutzlos und kann gelöscht werden."), killPage);
  killYes_->setObjectName(QStringLiteral("KillYes"));
  killNo_ = new QRadioButton(QString::fromUtf8("Nein, die Originaldatei soll nicht gelöscht werden."), killPage);
  killNo_->setObjectName(QStringLiteral("KillNo"));
  killNo_->setChecked(true);
  killPage->layout()->addWidget(killYes_);
  killPage->layout()->addWidget(killNo_);
  qobject_cast<QVBoxLayout*>(killPage->layout())->addStretch();
  AddPage(killPage);

  QWidget* descPage = NewPage(QStringLiteral("DescriptionPage"));
  AddTitle(descPage, QStringLiteral("TitleDescription"), QStringLiteral("Dateibeschreibung"));
  AddText(descPage, QStringLiteral("LblDescription"), QStringLiteral("Bitte geben Sie eine Beschreibung der Datei an"));
  extracting_ = AddText(descPage, QStringLiteral("LblExtracting"),
                        QStringLiteral("Versuche Beschreibung zu extrahieren ..."));
  extracting_->hide();
  description_ = new QPlainTextEdit(descPage);
  description_->setObjectName(QStringLiteral("Description"));
  description_->setPlainText(QString::fromStdU16String(Messages.Msg("MSG_NoDescription")));
  descPage->layout()->addWidget(description_);
  AddPage(descPage);

  QWidget* paramPage = NewPage(QStringLiteral("ParameterPage"));
  AddTitle(paramPage, QStringLiteral("TitleParameter"), QStringLiteral("Mailbox und Parameter"));
  auto* form = new QFormLayout;
  auto* uplinkRow = new QHBoxLayout;
  uplink_ = new QComboBox(paramPage);
  uplink_->setObjectName(QStringLiteral("NLCombo"));
  auto* properties = new QPushButton(QStringLiteral("Eigenschaften"), paramPage);
  properties->setObjectName(QStringLiteral("BtnProperties"));
  uplinkRow->addWidget(uplink_, 1);
  uplinkRow->addWidget(properties);
  area_ = new QComboBox(paramPage);
  area_->setObjectName(QStringLiteral("AreaCombo"));
  area_->setEditable(true);
  replace_ = new QLineEdit(paramPage);
  replace_->setObjectName(QStringLiteral("Replace"));
  magic_ = new QLineEdit(paramPage);
  magic_->setObjectName(QStringLiteral("Magic"));
  auto label = [paramPage](const char* name, const QString& text) {
    auto* l = new QLabel(text, paramPage);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  form->addRow(label("LblUplink", QStringLiteral("Verbindung")), uplinkRow);
  form->addRow(label("LblArea", QStringLiteral("Area")), area_);
  form->addRow(label("LblReplace", QStringLiteral("Ersetzt Datei")), replace_);
  form->addRow(label("LblMagic", QStringLiteral("MAGIC")), magic_);
  qobject_cast<QVBoxLayout*>(paramPage->layout())->addLayout(form);
  qobject_cast<QVBoxLayout*>(paramPage->layout())->addStretch();
  connect(uplink_, &QComboBox::currentIndexChanged, this, [this] {
    FillAreas();
    UpdateButtons();
  });
  connect(area_, &QComboBox::editTextChanged, this, &THatchAss::UpdateButtons);
  connect(properties, &QPushButton::clicked, this, &THatchAss::ShowUplinkProperties);
  AddPage(paramPage);

  QWidget* done = NewPage(QStringLiteral("DonePage"));
  AddTitle(done, QStringLiteral("TitleDone"), QStringLiteral("Fertig"));
  success_ = AddText(done, QStringLiteral("LSuccess"),
                     QStringLiteral("Die Datei ist nun versandfertig. Um die Datei wirklich zu verschicken "
                                    "doppelklicken Sie auf den Dateinamen im Mailerfenster oder pollen Sie bei der "
                                    "entsprechenden Mailbox."));
  failed_ = AddText(done, QStringLiteral("LFailed"),
                    QStringLiteral("Es ist ein Fehler aufgetreten. Die Datei wird nicht versand."));
  qobject_cast<QVBoxLayout*>(done->layout())->addStretch();
  AddPage(done, true);

  context_.Uplinks.AttachView(this);
  auto* lang = new TsmlFormLangRes(this, "THatchAss");
  lang->IgnoreControls = {QStringLiteral("Filename"), QStringLiteral("Description"), QStringLiteral("NLCombo"),
                          QStringLiteral("AreaCombo"), QStringLiteral("Replace"), QStringLiteral("Magic")};
  lang->Apply();
  ShowFirstPage();
}

THatchAss::~THatchAss() { context_.Uplinks.DetachView(this); }

void THatchAss::Refill(const std::vector<std::u16string>& names) {
  const QSignalBlocker block(uplink_);
  const int selected = uplink_->currentIndex();
  uplink_->clear();
  for (const std::u16string& name : names) uplink_->addItem(QString::fromStdU16String(name));
  const int count = static_cast<int>(names.size());
  uplink_->setCurrentIndex(selected >= 0 && selected < count ? selected : (count > 0 ? 0 : -1));
  FillAreas();
  UpdateButtons();
}

void THatchAss::Browse() {
  const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), filename_->text());
  if (!chosen.isEmpty()) filename_->setText(chosen);
}

bool THatchAss::PageComplete(int page) const {
  std::error_code ec;
  switch (page) {
    case FilePage: return fs::is_regular_file(PathOf(filename_), ec);
    case ParameterPage: return uplink_->currentIndex() >= 0 && !area_->currentText().trimmed().isEmpty();
    default: return true;
  }
}

void THatchAss::PageEntered(int page) {
  if (page == DescriptionPage) {
    ExtractDescription();
  } else if (page == ParameterPage) {
    if (uplink_->count() > 0) uplink_->setCurrentIndex(0);
    FillAreas();
  } else if (page == DonePage) {
    const bool hatched = Hatch();
    success_->setVisible(hatched);
    failed_->setVisible(!hatched);
  }
}

void THatchAss::ExtractDescription() {
  const fs::path file = PathOf(filename_);
  if (file == described_) return;
  described_ = file;
  description_->hide();
  extracting_->show();
  const auto lines = ArchiveDescription(file, context_.Packers, context_.WorkRoot);
  if (lines) {
    QStringList text;
    for (const std::u16string& line : *lines) text << QString::fromStdU16String(line);
    description_->setPlainText(lines->empty() ? QString::fromStdU16String(Messages.Msg("MSG_NoDescription"))
                                              : text.join(u'\n'));
  }
  extracting_->hide();
  description_->show();
}

void THatchAss::FillAreas() {
  const QString typed = area_->currentText();
  const QSignalBlocker block(area_);
  area_->clear();
  const int uplink = uplink_->currentIndex();
  for (const TAreaInfo& entry : context_.FileAreas.Entries())
    if (entry.Uplink == uplink) area_->addItem(QString::fromStdString(entry.Name));
  area_->setEditText(area_->count() > 0 ? area_->itemText(0) : typed);
}

void THatchAss::ShowUplinkProperties() {
  const int index = uplink_->currentIndex();
  if (index >= 0 && index < context_.Uplinks.Count())
    TNetLinkProperties::ShowFor(*context_.Uplinks.Item(index), context_.Uplinks, context_.Mailboxes, this);
}

bool THatchAss::Hatch() {
  const int index = uplink_->currentIndex();
  if (index < 0 || index >= context_.Uplinks.Count()) return false;
  const TNetLink& link = *context_.Uplinks.Item(index);
  THatchRequest request;
  request.File = PathOf(filename_);
  request.Area = area_->currentText().trimmed().toStdString();
  request.Replaces = replace_->text().trimmed().toStdString();
  request.Magic = magic_->text().trimmed().toStdString();
  request.KillSource = killYes_->isChecked();
  const QString text = description_->toPlainText();
  if (!text.isEmpty())
    for (const QString& line : text.split(u'\n')) request.Description.push_back(line.toStdU16String());
  try {
    TOutbound outbound(context_.Settings.Outbound, static_cast<uint16_t>(context_.Settings.Zone));
    ::Hatch(outbound, {link.UplinkAddress, link.SysopAddress, link.FileScan}, request);
  } catch (...) {
    LogError("Hatch: " + CurrentExceptionText());
    return false;
  }
  if (context_.Hatched) context_.Hatched();
  return true;
}
