#include "ui/areamgr/AddLinkAssistant.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "mailer/MBList.h"
#include "mailer/MailBoxFlags.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/mailer/MBProperties.h"

namespace {

bool AddressRight(const QLineEdit* edit) {
  return CheckAddressEntry(edit->text().toStdString()).Result == TAddressEntry::Valid;
}

TFidoAddr AddressOf(const QLineEdit* edit) { return CheckAddressEntry(edit->text().toStdString()).Address; }

// A page with its text (if any) and a form below it, which the fields join.
QWidget* FormPage(QWidget* page) {
  qobject_cast<QVBoxLayout*>(page->layout())->addLayout(new QFormLayout);
  return page;
}

QFormLayout* FormOf(QWidget* page) {
  return qobject_cast<QFormLayout*>(page->layout()->itemAt(page->layout()->count() - 1)->layout());
}

void EndPage(QWidget* page) { qobject_cast<QVBoxLayout*>(page->layout())->addStretch(1); }

// A field with its label "Lbl" + objectName.
QLineEdit* AddField(QWidget* page, const QString& objectName, const QString& label) {
  QLineEdit* edit = NewEdit(objectName, page);
  FormOf(page)->addRow(NewLabel(QStringLiteral("Lbl") + objectName, label, page), edit);
  return edit;
}

QLineEdit* AddPasswordField(QWidget* page, const QString& objectName, const QString& label) {
  QLineEdit* edit = AddField(page, objectName, label);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// `reason` as a row of its own below the last field.
TEntryReason* AddReason(QWidget* page, TEntryReason* reason) {
  FormOf(page)->addRow(QString(), reason);
  return reason;
}

}  // namespace

TAddLinkAssistant::TAddLinkAssistant(TLinkList& links, TMBList& mailboxes, const TSettings& settings,
                                     QWidget* parent)
    : TAssistant(parent), links_(links), mailboxes_(mailboxes) {
  setObjectName(QStringLiteral("AddLinkAssistant"));
  setWindowTitle(QStringLiteral("Assistent für das Erzeugen neuer Verbindungen"));
  setAttribute(Qt::WA_DeleteOnClose);
  AddPage(BuildMailboxPage());
  AddPage(BuildNamePage(QStringLiteral("Link"), {&name_, &nameReason_, &uplinkAddress_},
                        {QStringLiteral("Name"), QStringLiteral("Name der Verbindung:")},
                        {QStringLiteral("Uplinkaddress"), QStringLiteral("Adresse des Uplinks:")}));
  AddPage(BuildNamePage(QStringLiteral("Sysop"), {&sysop_, &sysopReason_, &sysopAddress_},
                        {QStringLiteral("Sysop"), QStringLiteral("Ihr Name in diesem Netz:")},
                        {QStringLiteral("Sysopaddress"), QStringLiteral("Ihre Adresse (Point):")}));
  AddPage(BuildPasswordPage());
  AddPage(BuildRobotPage());
  QWidget* report = NewPage(QStringLiteral("Report"));
  AddText(report, QStringLiteral("LblReport"),
          QStringLiteral("Das Verbindung wurde erfolgreich erzeugt. Sie können den Assistenten jetzt schließen."));
  qobject_cast<QVBoxLayout*>(report->layout())->addStretch(1);
  AddPage(report, true);

  uplinkAddress_->setText(QStringLiteral("X:X/X"));
  sysop_->setText(settings.Names.empty() ? QStringLiteral("Sysop") : QString::fromStdString(settings.Names.front()));
  FillMailboxes();
  mailboxObserver_ = mailboxes_.AddObserver([this](TPubLst&) { FillMailboxes(); });

  auto* lang = new TsmlFormLangRes(this, "TAddLinkAssistant");
  lang->IgnoreControls = {QStringLiteral("Mailbox")};
  lang->Retranslate = [this] { RefreshEntryReasons(this); };
  lang->Apply();
  ShowFirstPage();
}

TAddLinkAssistant::~TAddLinkAssistant() { mailboxes_.RemoveObserver(mailboxObserver_); }

QWidget* TAddLinkAssistant::BuildMailboxPage() {
  QWidget* page = NewPage(QStringLiteral("Intro"));
  AddText(page, QStringLiteral("LblMailboxQuestion"),
          QStringLiteral("Über welche Mailbox soll  die neue Verbindung erfolgen? \nLegen Sie ggf. eine neue Mailbox an."));
  QFormLayout* form = FormOf(FormPage(page));
  mailbox_ = new QComboBox(page);
  mailbox_->setObjectName(QStringLiteral("Mailbox"));
  auto* add = new QPushButton(QStringLiteral("Hinzufügen"), page);
  add->setObjectName(QStringLiteral("BtnAddMailbox"));
  add->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(mailbox_, 1);
  row->addWidget(add);
  form->addRow(NewLabel(QStringLiteral("LblMailbox"), QStringLiteral("Mailbox:"), page), row);
  host_ = AddField(page, QStringLiteral("Host"), QStringLiteral("Host des Uplinks (BinkP, Name oder IP[:Port]):"));
  hostReason_ = AddReason(page, new TEntryReason(host_, [](const QString& text) {
    return HostReason(CheckHostEntry(text.toStdString()));
  }, page));
  domain_ = AddField(page, QStringLiteral("Domain"), QStringLiteral("Domain (Netzname, z.B. fidonet):"));
  domain_->setText(QStringLiteral("fidonet"));
  EndPage(page);

  connect(add, &QPushButton::clicked, this, &TAddLinkAssistant::AddMailbox);
  connect(mailbox_, &QComboBox::currentIndexChanged, this, [this] {
    UpdateHostRow();
    UpdateButtons();
  });
  connect(host_, &QLineEdit::textChanged, this, &TAddLinkAssistant::UpdateButtons);
  return page;
}

QWidget* TAddLinkAssistant::BuildNamePage(const QString& objectName, TNameFields fields, TNameRow name,
                                          TNameRow address) {
  QWidget* page = FormPage(NewPage(objectName));
  *fields.name = AddField(page, name.field, name.label);
  *fields.nameReason = AddReason(page, new TEntryReason(*fields.name, NameReason, page));
  *fields.address = AddField(page, address.field, address.label);
  AddReason(page, WatchAddress(*fields.address, page));
  EndPage(page);
  for (QLineEdit* edit : {*fields.name, *fields.address})
    connect(edit, &QLineEdit::textChanged, this, &TAddLinkAssistant::UpdateButtons);
  return page;
}

QWidget* TAddLinkAssistant::BuildPasswordPage() {
  QWidget* page = FormPage(NewPage(QStringLiteral("Password")));
  password_ = AddPasswordField(page, QStringLiteral("PacketPassword"), QStringLiteral("Paketpasswort:"));
  session_ = AddPasswordField(page, QStringLiteral("Session"), QStringLiteral("Sessionpasswort:"));
  EndPage(page);
  return page;
}

QWidget* TAddLinkAssistant::BuildRobotPage() {
  QWidget* page = FormPage(NewPage(QStringLiteral("Robots")));
  areaFix_ = AddPasswordField(page, QStringLiteral("AreaFixPassword"), QStringLiteral("AreaFix-Passwort:"));
  fileScan_ = AddPasswordField(page, QStringLiteral("FileScanPassword"), QStringLiteral("FileScan-Passwort:"));
  EndPage(page);
  return page;
}

void TAddLinkAssistant::FillMailboxes() {
  const TMailBox* chosen = ChosenMailbox();
  const QSignalBlocker block(mailbox_);
  mailbox_->clear();
  for (int i = 0; i < mailboxes_.Count(); ++i) mailbox_->addItem(QString::fromStdU16String(mailboxes_.Name(i)));
  mailbox_->setCurrentIndex(chosen ? mailboxes_.IndexOfObject(chosen) : (mailboxes_.Count() > 0 ? 0 : -1));
  UpdateHostRow();
  UpdateButtons();
}

void TAddLinkAssistant::AddMailbox() {
  auto box = std::make_unique<TMailBox>();
  box->Address.SetAsString("2:8/15");
  box->Sysop = u"Sysop";
  box->Name = u"ACME Mailbox";
  TMailBox& added = *box;
  created_ = &added;
  const int index = mailboxes_.AddMailBox(std::move(box));
  mailbox_->setCurrentIndex(index);
  TMBProperties::ShowFor(added, mailboxes_, this);
}

TMailBox* TAddLinkAssistant::ChosenMailbox() const {
  const int index = mailbox_->currentIndex();
  return index >= 0 && index < mailboxes_.Count() ? mailboxes_.Item(index) : nullptr;
}

bool TAddLinkAssistant::HostWanted() const {
  const TMailBox* box = ChosenMailbox();
  return box && (box == created_ || ParseConnectionFlags(box->Flags).Host.empty());
}

void TAddLinkAssistant::UpdateHostRow() {
  const bool wanted = HostWanted();
  for (QWidget* w : {static_cast<QWidget*>(host_), findChild<QWidget*>(QStringLiteral("LblHost")),
                     static_cast<QWidget*>(hostReason_)})
    w->setEnabled(wanted);
}

bool TAddLinkAssistant::PageComplete(int page) const {
  switch (page) {
  case MailboxPage: return ChosenMailbox() && (!HostWanted() || hostReason_->Right());
  case LinkPage: return nameReason_->Right() && AddressRight(uplinkAddress_);
  case SysopPage: return sysopReason_->Right() && AddressRight(sysopAddress_);
  default: return true;
  }
}

void TAddLinkAssistant::PageEntered(int page) {
  switch (page) {
  case LinkPage: name_->setText(domain_->text()); break;
  case SysopPage:
    sysopAddress_->setText(QString::fromStdString(AddrToStr(BossAddr(AddressOf(uplinkAddress_)))) +
                           QStringLiteral(".X"));
    break;
  case ReportPage: CreateLink(); break;
  default: break;
  }
}

void TAddLinkAssistant::CreateLink() {
  auto link = std::make_unique<TNetLink>();
  link->Name = name_->text().trimmed().toStdU16String();
  link->Domain = domain_->text().trimmed().toStdString();
  link->Mailbox = mailbox_->currentIndex();
  link->UplinkAddress = AddressOf(uplinkAddress_);
  link->Sysop = sysop_->text().trimmed().toStdU16String();
  link->SysopAddress = AddressOf(sysopAddress_);
  link->Password = password_->text().toStdString();
  link->Session = session_->text().toStdString();
  link->AreaFix = areaFix_->text().toStdString();
  link->AFReceiver = link->AFSender = u"AreaFix";
  link->FileScan = fileScan_->text().toStdString();
  link->FSReceiver = link->FSSender = u"FileScan";

  if (TMailBox* box = ChosenMailbox(); box && HostWanted()) {
    if (box == created_) box->Address.SetAddress(link->UplinkAddress);
    const THostCheck host = CheckHostEntry(host_->text().toStdString());
    if (host.Result == THostEntry::Valid) {
      TMailBoxConnection connection = ParseConnectionFlags(box->Flags);
      connection.Host = host.Host;
      connection.Protocol = TIpProtocol::BinkP;
      connection.Port = host.Port;
      box->Flags = BuildConnectionFlags(connection, box->Flags);
    }
    if (box->PropertiesWindow) box->PropertiesWindow->RefreshView();
  }
  TNetLink& added = *link;
  links_.AddLink(std::move(link));
  emit LinkAdded(&added);
}
