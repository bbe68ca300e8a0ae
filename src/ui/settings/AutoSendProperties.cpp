#include "ui/settings/AutoSendProperties.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "areamgr/EntryChecks.h"
#include "automation/AddressBook.h"
#include "core/TextHelpers.h"
#include "msgbase/model/Macros.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/settings/SettingsInputs.h"

namespace {

const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
    {"MSG_NewJob", u"Neuer Autoversandjob"},
    {"MSG_Never", u"-"},
    {"MSG_Retry", u"&Wiederholen"},
    {"MSG_Abort", u"&Abbrechen"},
    {"MSG_JobsBusy", u"Die Autoversandjobs können nicht geändert werden, solange fällige Jobs verschickt werden."},
};
const TsmlMsgLangRes Messages("TAutoSendProperties", Texts);

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

QRadioButton* NewRadio(const QString& objectName, const QString& text, QButtonGroup* group, int id, QWidget* parent) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(objectName);
  group->addButton(radio, id);
  return radio;
}

// Sets the combo box to the entry holding `value`, added first when the
// box lacks it (a stored value is shown, and kept, even when it names
// nothing that exists any more).
void ShowEntry(QComboBox* box, const QVariant& value, const QString& text) {
  int index = box->findData(value);
  if (index < 0) {
    box->insertItem(0, text, value);
    index = 0;
  }
  box->setCurrentIndex(index);
}

bool AreaNeedsAddress(const TArea* area) { return area && area->Type() != AreaType::Echomail; }

}  // namespace

QString AutoSendWindowText(const char* key, const QStringList& args) { return LangText(Messages, key, args); }

TAutoSendProperties* TAutoSendProperties::ShowFor(TAutoSendJob& job, const TAutoSendWindowContext& context,
                                                  QWidget* parent) {
  TAutoSendProperties* window = nullptr;
  for (QWidget* open : QApplication::topLevelWidgets())
    if (auto* candidate = qobject_cast<TAutoSendProperties*>(open); candidate && candidate->job_ == &job)
      window = candidate;
  const bool created = !window;
  if (created) window = new TAutoSendProperties(job, context, parent);
  window->ShowInFront(created);
  return window;
}

TAutoSendProperties::TAutoSendProperties(TAutoSendJob& job, const TAutoSendWindowContext& context, QWidget* parent)
    : TPropertiesWindow(parent), job_(&job), context_(context) {
  setObjectName(QStringLiteral("AutoSendProperties"));
  AskRetry = [this](const QString& reason) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Harbinet"), reason, QMessageBox::NoButton, this);
    QPushButton* retry = box.addButton(AutoSendWindowText("MSG_Retry"), QMessageBox::AcceptRole);
    box.addButton(AutoSendWindowText("MSG_Abort"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == retry;
  };
  ShowError = [this](const QString& text) { TBoxNotifier(this).ShowError(text.toStdU16String()); };

  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemeines"));
  tabs->addTab(BuildMessagePage(), QStringLiteral("Nachricht"));
  SetPages(tabs);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  auto* lang = new TsmlFormLangRes(this, "TAutoSendProperties");
  lang->IgnoreFormCaption = true;
  // The program's own texts: dates, names of areas, contacts and groups.
  lang->IgnoreControls = {QStringLiteral("LastDate"), QStringLiteral("NextDate"), QStringLiteral("JobArea"),
                          QStringLiteral("Receiver"), QStringLiteral("MailingList"),
                          QStringLiteral("RecAddrReason")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();

  context_.Jobs.AttachView(this);
  ShowValues();
}

TAutoSendProperties::~TAutoSendProperties() { context_.Jobs.DetachView(this); }

QWidget* TAutoSendProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);

  auto* description = NewGroup(QStringLiteral("DescriptionBox"), QStringLiteral(" Beschreibung "), page);
  name_ = NewEdit(QStringLiteral("JobName"), description);
  auto* descriptionLayout = new QVBoxLayout(description);
  descriptionLayout->addWidget(name_);
  descriptionLayout->addWidget(new TEntryReason(name_, NameReason, description));
  layout->addWidget(description);

  auto* send = NewGroup(QStringLiteral("SendBox"), QStringLiteral(" Abschicken "), page);
  sendMode_ = new QButtonGroup(send);
  sendMode_->setObjectName(QStringLiteral("SendMode"));
  days_ = NewSpin(QStringLiteral("SendDays"), 1, 365, send);
  monthDay_ = NewSpin(QStringLiteral("SendDate"), 1, 28, send);
  yearDay_ = NewSpin(QStringLiteral("DateDay"), 1, 31, send);
  month_ = NewChoice(QStringLiteral("DateMonth"),
                     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
                      "November", "Dezember"},
                     send);
  auto* grid = new QGridLayout(send);
  grid->addWidget(NewRadio(QStringLiteral("ModeDays"), QStringLiteral("alle"), sendMode_, SendMode::EveryDays, send),
                  0, 0);
  grid->addWidget(days_, 0, 1);
  grid->addWidget(NewLabel(QStringLiteral("DaysLabel"), QStringLiteral("Tage"), send), 0, 2);
  grid->addWidget(NewRadio(QStringLiteral("ModeMonthly"), QStringLiteral("am"), sendMode_, SendMode::Monthly, send),
                  1, 0);
  grid->addWidget(monthDay_, 1, 1);
  grid->addWidget(NewLabel(QStringLiteral("MonthlyLabel"), QStringLiteral("jeden Monats"), send), 1, 2);
  grid->addWidget(NewRadio(QStringLiteral("ModeYearly"), QStringLiteral("am"), sendMode_, SendMode::Yearly, send), 2,
                  0);
  grid->addWidget(yearDay_, 2, 1);
  grid->addWidget(month_, 2, 2);
  layout->addWidget(send);

  active_ = NewCheck(QStringLiteral("JobActive"), QStringLiteral("Aktiv"), page);
  layout->addWidget(active_);

  auto* schedule = NewGroup(QStringLiteral("ScheduleBox"), QStringLiteral(" Zeitplan "), page);
  auto* form = new QFormLayout(schedule);
  lastDate_ = NewLabel(QStringLiteral("LastDate"), QString(), schedule);
  nextDate_ = NewLabel(QStringLiteral("NextDate"), QString(), schedule);
  form->addRow(NewLabel(QStringLiteral("LastLabel"), QStringLiteral("Letzter Termin:"), schedule), lastDate_);
  form->addRow(NewLabel(QStringLiteral("NextLabel"), QString::fromUtf8("Nächster Termin:"), schedule), nextDate_);
  auto* sendNow = NewButton(QStringLiteral("SendNow"), QStringLiteral("Jetzt senden"), schedule);
  sendNow->setEnabled(static_cast<bool>(context_.SendNow));
  form->addRow(sendNow);
  layout->addWidget(schedule);
  layout->addStretch();

  for (QSpinBox* spin : {days_, monthDay_, yearDay_})
    connect(spin, &QSpinBox::valueChanged, this, [this] { FollowInputs(); });
  connect(month_, &QComboBox::currentIndexChanged, this, [this] { FollowInputs(); });
  connect(sendMode_, &QButtonGroup::idToggled, this, [this] { FollowInputs(); });
  connect(sendNow, &QPushButton::clicked, this, [this] { SendNow(); });
  return page;
}

QWidget* TAutoSendProperties::BuildMessagePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);

  auto* target = NewGroup(QStringLiteral("AreaBox"), QStringLiteral(" Zielarea "), page);
  area_ = new QComboBox(target);
  area_->setObjectName(QStringLiteral("JobArea"));
  for (int i = 0; i < context_.Areas.Count(); ++i) {
    const TArea& area = *context_.Areas.Item(i);
    const uint8_t type = area.Type();
    if (type == AreaType::Echomail || type == AreaType::Netmail || type == AreaType::Email)
      area_->addItem(Q(TAreaList::ListName(area.Name())), QString::fromStdString(area.Name()));
  }
  (new QVBoxLayout(target))->addWidget(area_);
  layout->addWidget(target);

  auto* receiver = NewGroup(QStringLiteral("ReceiverBox"), QString::fromUtf8(" Empfänger "), page);
  receiverMode_ = new QButtonGroup(receiver);
  receiverMode_->setObjectName(QStringLiteral("ReceiverMode"));
  receiver_ = new QComboBox(receiver);
  receiver_->setObjectName(QStringLiteral("Receiver"));
  receiver_->setEditable(true);
  receiver_->setInsertPolicy(QComboBox::NoInsert);
  const TGroup& book = context_.Contacts.Book;
  for (int i = 0; i < book.Count(); ++i) receiver_->addItem(Q(book.Item(i)->Name), i);
  address_ = NewEdit(QStringLiteral("RecAddr"), receiver);
  addressReason_ = new TEntryReason(address_, [this](const QString& text) { return AddressFault(text); }, receiver);
  addressReason_->setObjectName(QStringLiteral("RecAddrReason"));
  list_ = new QComboBox(receiver);
  list_->setObjectName(QStringLiteral("MailingList"));
  for (int i = 0; i < context_.Contacts.Groups.Count(); ++i)
    list_->addItem(Q(context_.Contacts.Groups.Name(i)), Q(context_.Contacts.Groups.Name(i)));
  auto* grid = new QGridLayout(receiver);
  grid->addWidget(NewRadio(QStringLiteral("RecPerson"), QStringLiteral("Person"), receiverMode_, 0, receiver), 0, 0);
  grid->addWidget(receiver_, 0, 1);
  grid->addWidget(NewLabel(QStringLiteral("AddressLabel"), QStringLiteral("Adresse"), receiver), 1, 0);
  grid->addWidget(address_, 1, 1);
  grid->addWidget(addressReason_, 2, 1);
  grid->addWidget(NewRadio(QStringLiteral("RecGroup"), QStringLiteral("Mailingl."), receiverMode_, 1, receiver), 3, 0);
  grid->addWidget(list_, 3, 1);
  layout->addWidget(receiver);

  auto* subject = NewGroup(QStringLiteral("SubjectBox"), QStringLiteral(" Betreff "), page);
  subject_ = NewEdit(QStringLiteral("JobSubject"), subject);
  (new QVBoxLayout(subject))->addWidget(subject_);
  layout->addWidget(subject);

  auto* text = NewGroup(QStringLiteral("TextBox"), QStringLiteral(" Text (aus Datei) "), page);
  text_ = NewEdit(QStringLiteral("MailText"), text);
  auto* choose = NewButton(QStringLiteral("ChooseText"), QStringLiteral("..."), text);
  auto* textRow = new QHBoxLayout(text);
  textRow->addWidget(text_);
  textRow->addWidget(choose);
  layout->addWidget(text);
  layout->addStretch();

  // A contact chosen from the address book brings its address along.
  connect(receiver_, &QComboBox::activated, this, [this](int index) {
    const TGroup& book = context_.Contacts.Book;
    const int contact = receiver_->itemData(index).toInt();
    if (contact < 0 || contact >= book.Count() || book.Item(contact)->Address == TFidoAddr{}) return;
    address_->setText(QString::fromStdString(AddrToStr(book.Item(contact)->Address)));
    emit address_->textEdited(address_->text());
  });
  connect(area_, &QComboBox::currentIndexChanged, addressReason_, &TEntryReason::Refresh);
  connect(receiverMode_, &QButtonGroup::idToggled, this, [this] { FollowInputs(); });
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), text_->text());
    if (file.isEmpty()) return;
    text_->setText(file);
    emit text_->textEdited(file);
  });
  return page;
}

void TAutoSendProperties::ShowValues() {
  const TAutoSendJob& job = *job_;
  last_ = job.Last;
  name_->setText(Q(job.Name));
  if (QAbstractButton* mode = sendMode_->button(job.SendMode)) mode->setChecked(true);
  days_->setValue(job.SendDays);
  monthDay_->setValue(job.SendDate);
  yearDay_->setValue(job.DateDay);
  month_->setCurrentIndex(std::clamp(job.DateMonth, 1, 12) - 1);
  active_->setChecked(job.Active);
  ShowEntry(area_, QString::fromStdString(job.Area), Q(TAreaList::ListName(job.Area)));
  receiverMode_->button(job.RecMode == 1 ? 1 : 0)->setChecked(true);
  receiver_->setEditText(Q(job.Receiver));
  address_->setText(QString::fromStdString(job.RecAddr));
  if (!job.RecList.empty() || list_->count() == 0) ShowEntry(list_, Q(job.RecList), Q(job.RecList));
  subject_->setText(Q(job.Subject));
  text_->setText(QString::fromStdString(job.MailText));
  UpdateCaption();
  FollowInputs();
  SetModified(false);
}

void TAutoSendProperties::FollowInputs() {
  const int mode = sendMode_->checkedId();
  days_->setEnabled(mode == SendMode::EveryDays);
  monthDay_->setEnabled(mode == SendMode::Monthly);
  yearDay_->setEnabled(mode == SendMode::Yearly);
  month_->setEnabled(mode == SendMode::Yearly);
  const bool person = receiverMode_->checkedId() != 1;
  receiver_->setEnabled(person);
  address_->setEnabled(person);
  addressReason_->setVisible(person);
  list_->setEnabled(!person);
  if (job_) ShowDates();
}

void TAutoSendProperties::ShowDates() {
  lastDate_->setText(last_ == 0 ? AutoSendWindowText("MSG_Never") : Q(ShortDateText(UnixToDateTime(last_))));
  nextDate_->setText(Q(ShortDateText(NextSendDate(Shown(), context_.Today()))));
}

QString TAutoSendProperties::AddressFault(const QString& text) const {
  if (text.trimmed().isEmpty() &&
      !AreaNeedsAddress(context_.Areas.FindByName(area_->currentData().toString().toStdString())))
    return {};
  const TAddressCheck check = CheckAddressEntry(text.toStdString());
  return check.Usable() ? QString() : AddressReason(check);
}

bool TAutoSendProperties::ReceiverAddress(std::string& address) const {
  const QString text = address_->text();
  if (receiverMode_->checkedId() == 1) {
    address = text.toStdString();
    return true;
  }
  if (!AddressFault(text).isEmpty()) return false;
  const TAddressCheck check = CheckAddressEntry(text.toStdString());
  address = check.Usable() ? check.FullText : std::string();
  return true;
}

TAutoSendJob TAutoSendProperties::Shown() const {
  TAutoSendJob job = *job_;
  job.Name = name_->text().toStdU16String();
  job.SendMode = sendMode_->checkedId();
  job.SendDays = days_->value();
  job.SendDate = monthDay_->value();
  job.DateDay = yearDay_->value();
  job.DateMonth = month_->currentIndex() + 1;
  job.Active = active_->isChecked();
  job.Last = last_;
  job.Area = area_->currentData().toString().toStdString();
  job.RecMode = receiverMode_->checkedId() == 1 ? 1 : 0;
  job.Receiver = receiver_->currentText().toStdU16String();
  job.RecAddr = address_->text().toStdString();
  job.RecList = list_->currentData().toString().toStdU16String();
  job.Subject = subject_->text().toStdU16String();
  job.MailText = text_->text().toStdString();
  return job;
}

bool TAutoSendProperties::MayChange() const { return !context_.MayChange || context_.MayChange(); }

bool TAutoSendProperties::Store() {
  if (!job_ || !MayChange()) return false;
  TAutoSendJob shown = Shown();
  if (!NameReason(name_->text()).isEmpty()) {
    name_->setFocus();
    return false;
  }
  if (!ReceiverAddress(shown.RecAddr)) {
    address_->setFocus();
    return false;
  }
  // "Last" changes only by sending.
  shown.Last = job_->Last;
  *job_ = shown;
  address_->setText(QString::fromStdString(shown.RecAddr));
  if (const int index = context_.Jobs.IndexOfObject(job_); index >= 0) context_.Jobs.SetName(index, shown.Name);
  UpdateCaption();
  return true;
}

void TAutoSendProperties::SendNow() {
  if (!job_ || !context_.SendNow || !MayChange()) return;
  TAutoSendJob copy = Shown();
  if (!ReceiverAddress(copy.RecAddr)) {
    address_->setFocus();
    return;
  }
  for (;;) {
    TAutoSendOutcome outcome;
    try {
      outcome = context_.SendNow(*job_, copy);
    } catch (const std::exception& e) {
      // The messages may be stored and "Last" taken, only the configuration
      // file not written: what the job holds is shown, nothing is sent again.
      last_ = job_->Last;
      ShowDates();
      ShowError(QString::fromUtf8(e.what()));
      return;
    }
    if (outcome.Sent) {
      last_ = job_->Last;
      ShowDates();
      return;
    }
    if (outcome.Deactivated) {
      ShowError(Q(outcome.Reason));
      return;
    }
    // Only the job's own removal ends the window while the question is open.
    if (!AskRetry(Q(outcome.Reason)) || !job_) return;
  }
}

void TAutoSendProperties::UpdateCaption() {
  if (!job_) return;
  const int index = context_.Jobs.IndexOfObject(job_);
  const std::u16string name = index >= 0 ? context_.Jobs.Name(index) : job_->Name;
  setWindowTitle(Q(Messages.Format("Form_Caption", {name})));
}

void TAutoSendProperties::Retranslate() {
  UpdateCaption();
  if (job_) ShowDates();
  RefreshEntryReasons(this);
}

void TAutoSendProperties::closeEvent(QCloseEvent* event) {
  TPropertiesWindow::closeEvent(event);
  if (event->isAccepted()) job_ = nullptr;
}

void TAutoSendProperties::Refill(const std::vector<std::u16string>&) {
  if (!job_) return;
  if (context_.Jobs.IndexOfObject(job_) >= 0) {
    UpdateCaption();
    return;
  }
  job_ = nullptr;
  close();
}
