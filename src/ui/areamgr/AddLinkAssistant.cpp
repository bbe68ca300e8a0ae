/*
 * Builds the link assistant's eight pages in a fixed order: welcome, link, mailbox, sysop,
 * passwords, robots, summary and report. Entering the report page creates a TNetLink and hands it
 * to the link list. The mailbox combo always starts with a "new mailbox" item, so a combo index
 * minus one is an index into the mailbox list. The combo is refilled whenever that list reports a
 * change. `created_` marks a mailbox this window made, and only that mailbox may be given the
 * uplink's address. The window deletes itself when closed, and its destructor removes the mailbox
 * observer.
 */
#include "ui/areamgr/AddLinkAssistant.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "areamgr/LinkList.h"
#include "core/AccountName.h"
#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "mailer/MBList.h"
#include "mailer/MailBoxFlags.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/mailer/MBProperties.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_NewMailbox", u"Neue Mailbox für diesen Uplink"},
    {"MSG_NoHost", u"Diese Mailbox kennt keinen Host: bitte geben Sie ihn beim Uplink an."},
    {"MSG_PasswordSet", u"gesetzt"},
    {"MSG_PasswordNone", u"keins"},
    {"MSG_AreaListRequested", u"Die Anfrage nach der Arealiste liegt als Netmail bereit; der nächste Poll sendet sie."},
    {"MSG_AreaListNotRequested", u"Die Anfrage nach der Arealiste konnte nicht gespeichert werden (NETMAIL fehlt "
                                 u"oder ist belegt); versuchen Sie es später im Echoareamanager."},
};
const TsmlMsgLangRes Messages("TAddLinkAssistant", Texts);

QString Msg(std::string_view key) { return QString::fromStdU16String(Messages.Msg(key)); }

// Anything other than a Valid result keeps the page that holds the field incomplete.
bool AddressRight(const QLineEdit* edit) {
  return CheckAddressEntry(edit->text().toStdString()).Result == TAddressEntry::Valid;
}

// The address is taken without a check. Callers read it from fields whose page required
// AddressRight, or where a failed match only means no mailbox is preselected.
TFidoAddr AddressOf(const QLineEdit* edit) { return CheckAddressEntry(edit->text().toStdString()).Address; }

THostCheck HostOf(const QLineEdit* edit) { return CheckHostEntry(edit->text().toStdString()); }

// A page with a title, its text (if any) and a form below them, which the
// fields join.
QWidget* FormPage(QWidget* page) {
  // The form is appended as the last item of the page's vertical layout. Titles and texts must
  // therefore be added before this call.
  qobject_cast<QVBoxLayout*>(page->layout())->addLayout(new QFormLayout);
  return page;
}

QFormLayout* FormOf(QWidget* page) {
  // This finds the form only while it is still the last item. Once EndPage has added the stretch,
  // the last item is a spacer, so AddField and AddReason must come before EndPage.
  return qobject_cast<QFormLayout*>(page->layout()->itemAt(page->layout()->count() - 1)->layout());
}

void EndPage(QWidget* page) { qobject_cast<QVBoxLayout*>(page->layout())->addStretch(1); }

// A field with its label "Lbl" + objectName.
QLineEdit* AddField(QWidget* page, const QString& objectName, const QString& label) {
  QLineEdit* edit = NewEdit(objectName, page);
  // The label's object name is "Lbl" plus the field's name, for example "Name" gives "LblName".
  // FillSummary finds the captions under these names.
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
  // The empty label puts the reason under the field column, in line with the field above it.
  FormOf(page)->addRow(QString(), reason);
  return reason;
}

// The name the user is known by until told otherwise.
QString FirstUserName(const TSettings& settings) {
  // The first configured name is used if there is one. Otherwise the account's full name is used,
  // and if that is empty too, "Sysop".
  if (!settings.Names.empty()) return QString::fromStdString(settings.Names.front());
  const std::string account = AccountFullName();
  return account.empty() ? QStringLiteral("Sysop") : QString::fromStdString(account);
}

}  // namespace

TAddLinkAssistant::TAddLinkAssistant(TLinkList& links, TMBList& mailboxes, const TSettings& settings,
                                     QWidget* parent)
    : TAssistant(parent), links_(links), mailboxes_(mailboxes) {
  setObjectName(QStringLiteral("AddLinkAssistant"));
  setWindowTitle(QStringLiteral("Assistent für das Erzeugen neuer Verbindungen"));
  // The window frees itself when it closes, and its destructor then unregisters the mailbox
  // observer.
  setAttribute(Qt::WA_DeleteOnClose);
  // The order of these calls fixes the page numbers that PageComplete and PageEntered switch on.
  AddPage(BuildWelcomePage());
  AddPage(BuildLinkPage());
  AddPage(BuildMailboxPage());
  AddPage(BuildSysopPage());
  AddPage(BuildPasswordPage());
  AddPage(BuildRobotPage());
  AddPage(BuildSummaryPage());
  AddPage(BuildReportPage(), true);

  // This runs after the pages are built, because the sysop field only exists once BuildSysopPage
  // has run.
  sysop_->setText(FirstUserName(settings));
  FillMailboxes();
  // Any change to the mailbox list refills the combo. The token kept here is removed again in the
  // destructor.
  mailboxObserver_ = mailboxes_.AddObserver([this](TPubLst&) { FillMailboxes(); });

  auto* lang = new TsmlFormLangRes(this, "TAddLinkAssistant");
  // These controls get their text from code: mailbox names, notes and the summary. Translation
  // must not overwrite them.
  lang->IgnoreControls = {QStringLiteral("Mailbox"), QStringLiteral("LblStep"), QStringLiteral("LblMailboxNote"),
                          QStringLiteral("LblSummaryRows"), QStringLiteral("LblNextStepNote")};
  // After a language change, everything built from message texts or label captions is rebuilt: the
  // reasons, the "new mailbox" item and the summary captions.
  lang->Retranslate = [this] {
    RefreshEntryReasons(this);
    FillMailboxes();
    FillSummary();
  };
  lang->Apply();
  ShowSteps();
  ShowFirstPage();
}

TAddLinkAssistant::~TAddLinkAssistant() { mailboxes_.RemoveObserver(mailboxObserver_); }

void TAddLinkAssistant::SetPointTexts(const QString& system, const QString& origin) {
  system_->setText(system);
  origin_->setText(origin);
}

QString TAddLinkAssistant::SystemName() const { return system_->text().trimmed(); }

QString TAddLinkAssistant::Origin() const { return origin_->text().trimmed(); }

void TAddLinkAssistant::ShowAreaListRequest(bool stored) {
  // The note tells whether the area list request could be stored, using `stored` to pick the text.
  nextStepNote_->setText(Msg(stored ? "MSG_AreaListRequested" : "MSG_AreaListNotRequested"));
}

QWidget* TAddLinkAssistant::BuildWelcomePage() {
  QWidget* page = NewPage(QStringLiteral("Welcome"));
  AddTitle(page, QStringLiteral("LblTitleWelcome"), QStringLiteral("Willkommen"));
  AddText(page, QStringLiteral("LblWelcome"),
          QStringLiteral("Dieser Assistent richtet Ihren Zugang zu einem Netz ein: Ihren Uplink (den Node, der Ihre "
                         "Mail annimmt und bringt) und wie er erreicht wird, Ihren Namen und Ihre Pointadresse dort, "
                         "den Namen Ihres Systems, Ihre Origin-Zeile und die Passwörter, die Ihnen Ihr Uplink gab. "
                         "Vor dem Anlegen sehen Sie alles noch einmal."));
  EndPage(page);
  return page;
}

QWidget* TAddLinkAssistant::BuildLinkPage() {
  QWidget* page = NewPage(QStringLiteral("Link"));
  AddTitle(page, QStringLiteral("LblTitleLink"), QStringLiteral("Ihr Uplink"));
  // The form must exist before the first AddField on this page.
  FormPage(page);
  name_ = AddField(page, QStringLiteral("Name"), QStringLiteral("Name der Verbindung:"));
  nameReason_ = AddReason(page, new TEntryReason(name_, NameReason, page));
  uplinkAddress_ = AddField(page, QStringLiteral("Uplinkaddress"), QStringLiteral("Adresse des Uplinks:"));
  uplinkAddress_->setPlaceholderText(QStringLiteral("Zone:Netz/Node, z.B. 2:240/2188"));
  // The reason is not kept. PageComplete checks the address itself through AddressRight.
  AddReason(page, WatchAddress(uplinkAddress_, page, TEmptyAddress::Quiet));
  host_ = AddField(page, QStringLiteral("Host"), QStringLiteral("Host und Port des Uplinks (BinkP):"));
  host_->setPlaceholderText(QStringLiteral("bbs.example.org oder bbs.example.org:24554"));
  // The page may only be left when this host reason is right. MailboxForLink later uses the host
  // only if it parses as Valid.
  hostReason_ = AddReason(page, new TEntryReason(host_, [](const QString& text) {
    return HostReason(CheckHostEntry(text.toStdString()));
  }, page));
  domain_ = AddField(page, QStringLiteral("Domain"), QStringLiteral("Domain (Netzname, z.B. fidonet):"));
  // When the link page is entered with an empty name, the domain text becomes the link's name, so
  // the name starts out as "fidonet".
  domain_->setText(QStringLiteral("fidonet"));
  EndPage(page);
  // Only the fields that decide whether the page is complete update the buttons. The domain does
  // not.
  for (QLineEdit* edit : {name_, uplinkAddress_, host_})
    connect(edit, &QLineEdit::textChanged, this, &TAddLinkAssistant::UpdateButtons);
  return page;
}

QWidget* TAddLinkAssistant::BuildMailboxPage() {
  QWidget* page = NewPage(QStringLiteral("Mailbox"));
  AddTitle(page, QStringLiteral("LblTitleMailbox"), QStringLiteral("Mailbox"));
  AddText(page, QStringLiteral("LblMailboxQuestion"),
          QStringLiteral("Eine Mailbox ist der Eintrag, über den Harbinet einen Node anruft (Adresse, Host, "
                         "Protokoll). Für einen neuen Uplink wird eine neue angelegt; wählen Sie eine andere nur, "
                         "wenn der Uplink schon eine hat."));
  // The question text comes first, so the form created here is the page's last item when FormOf
  // looks it up.
  QFormLayout* form = FormOf(FormPage(page));
  mailbox_ = new QComboBox(page);
  mailbox_->setObjectName(QStringLiteral("Mailbox"));
  auto* add = new QPushButton(QStringLiteral("Hinzufügen"), page);
  add->setObjectName(QStringLiteral("BtnAddMailbox"));
  // Not auto-default, so focusing this button does not make it take the Enter key inside the
  // assistant.
  add->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(mailbox_, 1);
  row->addWidget(add);
  form->addRow(NewLabel(QStringLiteral("LblMailbox"), QStringLiteral("Mailbox:"), page), row);
  mailboxNote_ = new QLabel(page);
  mailboxNote_->setObjectName(QStringLiteral("LblMailboxNote"));
  mailboxNote_->setWordWrap(true);
  form->addRow(QString(), mailboxNote_);
  EndPage(page);

  connect(add, &QPushButton::clicked, this, &TAddLinkAssistant::AddMailbox);
  // Reachable depends on the chosen mailbox, so the note and "Weiter >" follow every change of
  // choice.
  connect(mailbox_, &QComboBox::currentIndexChanged, this, [this] {
    UpdateMailboxNote();
    UpdateButtons();
  });
  return page;
}

QWidget* TAddLinkAssistant::BuildSysopPage() {
  QWidget* page = NewPage(QStringLiteral("Sysop"));
  AddTitle(page, QStringLiteral("LblTitleSysop"), QStringLiteral("Sie und Ihr System"));
  FormPage(page);
  sysop_ = AddField(page, QStringLiteral("Sysop"), QStringLiteral("Ihr Name in diesem Netz:"));
  sysopReason_ = AddReason(page, new TEntryReason(sysop_, NameReason, page));
  sysopAddress_ = AddField(page, QStringLiteral("Sysopaddress"), QStringLiteral("Ihre Adresse (Point):"));
  // Left empty with its form as the placeholder: a prefilled "2:240/1.X"
  // would be an error shown before anything is typed.
  sysopAddress_->setPlaceholderText(QStringLiteral("Zone:Netz/Node.Point, z.B. 2:240/2188.12"));
  AddReason(page, WatchAddress(sysopAddress_, page, TEmptyAddress::Quiet));
  system_ = AddField(page, QStringLiteral("SystemName"), QStringLiteral("Name Ihres Systems:"));
  system_->setPlaceholderText(QStringLiteral("z.B. Ankes Point"));
  origin_ = AddField(page, QStringLiteral("Origin"), QStringLiteral("Origin-Zeile unter Ihren Echomails:"));
  origin_->setPlaceholderText(QStringLiteral("z.B. Grüße aus Hamburg"));
  EndPage(page);
  // Only the name and the address gate the sysop page. The system name and the origin are
  // optional.
  for (QLineEdit* edit : {sysop_, sysopAddress_})
    connect(edit, &QLineEdit::textChanged, this, &TAddLinkAssistant::UpdateButtons);
  return page;
}

QWidget* TAddLinkAssistant::BuildPasswordPage() {
  QWidget* page = NewPage(QStringLiteral("Password"));
  AddTitle(page, QStringLiteral("LblTitlePassword"), QStringLiteral("Passwörter"));
  FormPage(page);
  password_ = AddPasswordField(page, QStringLiteral("PacketPassword"), QStringLiteral("Paketpasswort:"));
  session_ = AddPasswordField(page, QStringLiteral("Session"), QStringLiteral("Sessionpasswort:"));
  EndPage(page);
  return page;
}

QWidget* TAddLinkAssistant::BuildRobotPage() {
  QWidget* page = NewPage(QStringLiteral("Robots"));
  AddTitle(page, QStringLiteral("LblTitleRobots"), QStringLiteral("AreaFix und FileScan"));
  FormPage(page);
  areaFix_ = AddPasswordField(page, QStringLiteral("AreaFixPassword"), QStringLiteral("AreaFix-Passwort:"));
  fileScan_ = AddPasswordField(page, QStringLiteral("FileScanPassword"), QStringLiteral("FileScan-Passwort:"));
  EndPage(page);
  return page;
}

QWidget* TAddLinkAssistant::BuildSummaryPage() {
  QWidget* page = NewPage(QStringLiteral("Summary"));
  AddTitle(page, QStringLiteral("LblTitleSummary"), QStringLiteral("Zusammenfassung"));
  AddText(page, QStringLiteral("LblSummary"),
          QStringLiteral("Bitte prüfen Sie die Angaben. \"Weiter >\" legt die Verbindung an."));
  summary_ = AddText(page, QStringLiteral("LblSummaryRows"), QString());
  // Plain text, so typed values such as "<b>" appear literally in the summary.
  summary_->setTextFormat(Qt::PlainText);
  EndPage(page);
  return page;
}

QWidget* TAddLinkAssistant::BuildReportPage() {
  QWidget* page = NewPage(QStringLiteral("Report"));
  AddTitle(page, QStringLiteral("LblTitleReport"), QStringLiteral("Fertig"));
  AddText(page, QStringLiteral("LblReport"),
          QStringLiteral("Die Verbindung ist angelegt. Als Nächstes holen Sie Ihre Mail ab, fragen Ihren Uplink "
                         "nach der Liste seiner Areas und bestellen die Areas, die Sie lesen möchten:"));
  const struct {
    const char* name;
    const char* caption;
    TNextStep step;
  } steps[] = {{"BtnPollNow", "Jetzt pollen", TNextStep::Poll},
               {"BtnRequestAreaList", "Arealiste beim Uplink anfordern", TNextStep::RequestAreaList},
               {"BtnSubscribe", "Areas bestellen ...", TNextStep::Subscribe}};
  for (const auto& s : steps) {
    auto* button = new QPushButton(QString::fromUtf8(s.caption), page);
    button->setObjectName(QString::fromLatin1(s.name));
    button->setAutoDefault(false);
    page->layout()->addWidget(button);
    // Each button only emits its step. Acting on it, including calling ShowAreaListRequest, is
    // left to whoever receives NextStepChosen.
    connect(button, &QPushButton::clicked, this, [this, step = s.step] { emit NextStepChosen(step); });
  }
  nextStepNote_ = AddText(page, QStringLiteral("LblNextStepNote"), QString());
  EndPage(page);
  return page;
}

void TAddLinkAssistant::FillMailboxes() {
  // The chosen mailbox is remembered as an object, not an index, so it stays chosen when the list
  // order changes.
  const TMailBox* chosen = ChosenMailbox();
  // Signals are blocked while the combo is refilled, so the note and the buttons are updated once
  // at the end instead of after every item.
  const QSignalBlocker block(mailbox_);
  mailbox_->clear();
  mailbox_->addItem(Msg("MSG_NewMailbox"));
  for (int i = 0; i < mailboxes_.Count(); ++i) mailbox_->addItem(QString::fromStdU16String(mailboxes_.Name(i)));
  // One is added for the leading "new mailbox" item, so a mailbox at list index 2 is combo item 3.
  mailbox_->setCurrentIndex(chosen ? mailboxes_.IndexOfObject(chosen) + 1 : 0);
  UpdateMailboxNote();
  UpdateButtons();
}

void TAddLinkAssistant::AddMailbox() {
  // A placeholder mailbox is added and its properties window opened for the user to fill in.
  // `created_` marks it as made by this window.
  auto box = std::make_unique<TMailBox>();
  box->Address.SetAsString("2:8/15");
  box->Sysop = u"Sysop";
  box->Name = u"ACME Mailbox";
  TMailBox& added = *box;
  created_ = &added;
  const int index = mailboxes_.AddMailBox(std::move(box));
  // Plus one for the "new mailbox" item, so the mailbox just added is the one shown.
  mailbox_->setCurrentIndex(index + 1);
  TMBProperties::ShowFor(added, mailboxes_, this);
}

TMailBox* TAddLinkAssistant::ChosenMailbox() const {
  // Item 0, the "new mailbox" item, gives -1 and thus null. Null means a new mailbox will be made
  // when the link is created.
  const int index = mailbox_->currentIndex() - 1;
  return index >= 0 && index < mailboxes_.Count() ? mailboxes_.Item(index) : nullptr;
}

bool TAddLinkAssistant::Reachable() const {
  // A valid host on the link page is enough. Otherwise the chosen mailbox must already carry a
  // host in its flags, and the mailbox this window made does not count.
  if (HostOf(host_).Result == THostEntry::Valid) return true;
  const TMailBox* box = ChosenMailbox();
  return box && box != created_ && !ParseConnectionFlags(box->Flags).Host.empty();
}

void TAddLinkAssistant::UpdateMailboxNote() { mailboxNote_->setText(Reachable() ? QString() : Msg("MSG_NoHost")); }

void TAddLinkAssistant::FillSummary() {
  auto caption = [this](const char* label) {
    // The caption is read from the label in the current language, with the '&' mnemonic and any
    // trailing colon removed. For example, "Name der Verbindung:" becomes "Name der Verbindung".
    QString text = findChild<QLabel*>(QString::fromLatin1(label))->text().remove(QLatin1Char('&')).trimmed();
    return text.endsWith(QLatin1Char(':')) ? text.chopped(1) : text;
  };
  // Passwords appear only as set or none, never as their text.
  auto secret = [](const QLineEdit* edit) { return Msg(edit->text().isEmpty() ? "MSG_PasswordNone" : "MSG_PasswordSet"); };
  const std::pair<const char*, QString> rows[] = {
      {"LblName", name_->text().trimmed()},
      {"LblUplinkaddress", uplinkAddress_->text().trimmed()},
      {"LblHost", host_->text().trimmed()},
      {"LblDomain", domain_->text().trimmed()},
      {"LblMailbox", mailbox_->currentText()},
      {"LblSysop", sysop_->text().trimmed()},
      {"LblSysopaddress", sysopAddress_->text().trimmed()},
      {"LblSystemName", SystemName()},
      {"LblOrigin", Origin()},
      {"LblPacketPassword", secret(password_)},
      {"LblSession", secret(session_)},
      {"LblAreaFixPassword", secret(areaFix_)},
      {"LblFileScanPassword", secret(fileScan_)},
  };
  QStringList lines;
  for (const auto& [label, value] : rows) lines << caption(label) + QStringLiteral(": ") + value;
  summary_->setText(lines.join(QLatin1Char('\n')));
}

bool TAddLinkAssistant::PageComplete(int page) const {
  switch (page) {
  // The link page needs a name whose reason is right, a valid uplink address and a host whose
  // reason is right.
  case LinkPage: return nameReason_->Right() && AddressRight(uplinkAddress_) && hostReason_->Right();
  case MailboxPage: return Reachable();
  case SysopPage: return sysopReason_->Right() && AddressRight(sysopAddress_);
  default: return true;
  }
}

void TAddLinkAssistant::PageEntered(int page) {
  switch (page) {
  case LinkPage:
    // An empty name takes the domain text, which is "fidonet" unless the user changed it.
    if (name_->text().trimmed().isEmpty()) name_->setText(domain_->text());
    break;
  case MailboxPage: {
    // The mailbox of the uplink's address, when there is one.
    const TFidoAddr uplink = AddressOf(uplinkAddress_);
    // The loop does not stop at the first match, so the last mailbox with the uplink's address is
    // chosen.
    for (int i = 0; i < mailboxes_.Count(); ++i)
      if (mailboxes_.Item(i)->Address.SameAs(uplink)) mailbox_->setCurrentIndex(i + 1);
    // This also runs when nothing matched or the index did not change, because the host on the
    // link page may have changed since the last visit.
    UpdateMailboxNote();
    break;
  }
  // The summary is rebuilt on every visit, so it shows the current entries.
  case SummaryPage: FillSummary(); break;
  // The link is created on entering the report page, after the summary was shown.
  case ReportPage: CreateLink(); break;
  default: break;
  }
}

int TAddLinkAssistant::MailboxForLink(const TNetLink& link) {
  TMailBox* box = ChosenMailbox();
  int index = mailbox_->currentIndex() - 1;
  // With "new mailbox" chosen, a mailbox named after the link and its sysop is made and marked as
  // created. AddMailBox returns its index in the list.
  if (!box) {
    auto made = std::make_unique<TMailBox>();
    made->Name = link.Name;
    made->Sysop = link.Sysop;
    box = made.get();
    created_ = box;
    index = mailboxes_.AddMailBox(std::move(made));
  }
  // Only a mailbox made by this window takes the uplink's address. An existing mailbox keeps its
  // own.
  if (box == created_) box->Address.SetAddress(link.UplinkAddress);
  // The host is written only when it is Valid and the mailbox was made here or has no host yet. An
  // existing host is never replaced, and the protocol becomes BinkP with the port taken from the
  // entry.
  if (const THostCheck host = HostOf(host_); host.Result == THostEntry::Valid &&
                                             (box == created_ || ParseConnectionFlags(box->Flags).Host.empty())) {
    TMailBoxConnection connection = ParseConnectionFlags(box->Flags);
    connection.Host = host.Host;
    connection.Protocol = TIpProtocol::BinkP;
    connection.Port = host.Port;
    box->Flags = BuildConnectionFlags(connection, box->Flags);
  }
  // An open properties window of this mailbox is refreshed, so it shows the new address and flags.
  if (box->PropertiesWindow) box->PropertiesWindow->RefreshView();
  return index;
}

void TAddLinkAssistant::CreateLink() {
  auto link = std::make_unique<TNetLink>();
  link->Name = name_->text().trimmed().toStdU16String();
  link->Domain = domain_->text().trimmed().toStdString();
  link->UplinkAddress = AddressOf(uplinkAddress_);
  link->Sysop = sysop_->text().trimmed().toStdU16String();
  link->SysopAddress = AddressOf(sysopAddress_);
  // Names and addresses are trimmed, but passwords are taken exactly as typed.
  link->Password = password_->text().toStdString();
  link->Session = session_->text().toStdString();
  link->AreaFix = areaFix_->text().toStdString();
  // The AreaFix robot is addressed as "AreaFix" both as receiver and as sender, and FileScan
  // likewise below.
  link->AFReceiver = link->AFSender = u"AreaFix";
  link->FileScan = fileScan_->text().toStdString();
  link->FSReceiver = link->FSSender = u"FileScan";
  // This must follow the fields above, because MailboxForLink reads the link's name, sysop and
  // uplink address.
  link->Mailbox = MailboxForLink(*link);
  // A reference is kept before the move, so the signal can pass the link that the list now owns.
  TNetLink& added = *link;
  links_.AddLink(std::move(link));
  emit LinkAdded(&added);
}
