/*
 * Edits one uplink (TNetLink) on three tabs: general data, AreaFix and FileScan. ShowValues copies
 * the link's fields into the widgets and StoreValues writes them back. TRobotFields binds either
 * robot's fields by reference, so one lambda serves both robot tabs in each direction. StoreValues
 * first checks both addresses and writes nothing if one fails. After writing it clamps the ranges
 * and renames the link's entry in the link list. The mailbox combo carries a "(keine)" item in
 * front, so its item indexes are the mailbox numbers plus one.
 */
#include "ui/areamgr/NetLinkProperties.h"

#include "ui/common/PropertiesInputs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "areamgr/LinkList.h"
#include "core/MsgLangRes.h"
#include "ui/areamgr/EntryReason.h"

namespace {

const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
    {"MSG_None", u"(keine)"},
};
const TsmlMsgLangRes Messages("TNetLinkProperties", Texts);

// Overloads turn UTF-16 text, UTF-8 text and Fido addresses into QStrings.
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(TFidoAddr a) { return QString::fromStdString(AddrToStr(a)); }

// The first mailbox choice, polling through no mailbox.
QString NoneText() { return Q(Messages.Msg("MSG_None")); }

// The field is masked while typing; its text is stored as it is.
QLineEdit* NewPasswordEdit(const QString& objectName, QWidget* parent) {
  QLineEdit* edit = NewEdit(objectName, parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Drops empty and whitespace-only lines but keeps the others untrimmed. For example "A\n  \nB"
// gives {"A", "B"}.
std::vector<std::u16string> Lines(const QPlainTextEdit* memo) {
  std::vector<std::u16string> lines;
  for (const QString& line : memo->toPlainText().split(u'\n'))
    if (!line.trimmed().isEmpty())
      lines.push_back(line.toStdU16String());
  return lines;
}

// The inverse of Lines, one entry per line. Blank lines removed by Lines do not come back.
QString JoinLines(const std::vector<std::u16string>& lines) {
  QStringList list;
  for (const std::u16string& line : lines)
    list << Q(line);
  return list.join(u'\n');
}

// The fields of one of the uplink's robots (AreaFix or FileScan).
struct TRobotFields {
  std::u16string& receiver;
  std::string& password;
  std::u16string& sender;
  std::vector<std::u16string>& titles;
  int& nameColumn;
  int& descColumn;
  int& descLine;
};

// Binds the AF fields and the AreaFix password into the shared robot shape.
TRobotFields AreaFixFields(TNetLink& l) {
  return {l.AFReceiver, l.AreaFix, l.AFSender, l.AreaFixTitles, l.AFNameO, l.AFDescO, l.AFDescL};
}

// The same binding for the FS fields and the FileScan password.
TRobotFields FileScanFields(TNetLink& l) {
  return {l.FSReceiver, l.FileScan, l.FSSender, l.FileScanTitles, l.FSNameO, l.FSDescO, l.FSDescL};
}

// False when the field holds no address to store.
bool ReadAddress(const QLineEdit* edit, TFidoAddr& address) {
  // Address is written even when the entry is not usable; the caller uses it only when this
  // returns true.
  const TAddressCheck check = CheckAddressEntry(edit->text().toStdString());
  address = check.Address;
  return check.Usable();
}

}  // namespace

TNetLinkProperties* TNetLinkProperties::ShowFor(TNetLink& link, TLinkList& links, const TPubLst& mailboxes,
                                                QWidget* parent) {
  // The factory runs only when Show has no window for this link yet.
  return Show<TNetLinkProperties>(link, [&] { return new TNetLinkProperties(link, links, mailboxes, parent); });
}

TNetLinkProperties::TNetLinkProperties(TNetLink& link, TLinkList& links, const TPubLst& mailboxes,
                                       QWidget* parent)
    : TObjectPropertiesWindow(link, Messages, parent), links_(links), mailboxes_(mailboxes) {
  setObjectName(QStringLiteral("NetLinkProperties"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemeines"));
  const QString areaFix = QStringLiteral("AreaFix");
  const QString fileScan = QStringLiteral("FileScan");
  // The password fields are named "AreaFix" and "FileScan" without the prefix; the other robot
  // fields carry "AF" or "FS".
  tabs->addTab(BuildRobotPage(areaFix_, QStringLiteral("AF"), areaFix), areaFix);
  tabs->addTab(BuildRobotPage(fileScan_, QStringLiteral("FS"), fileScan), fileScan);
  SetPages(tabs);
  // The mailbox combo is left out because its items are mailbox names plus "(keine)", and
  // Retranslate renames that item.
  FollowLanguage({QStringLiteral("Mailbox")});
  RefreshView();
}

QWidget* TNetLinkProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  name_ = NewEdit(QStringLiteral("Name"), page);
  form->addRow(QStringLiteral("Netzname:"), name_);

  uplinkAddress_ = NewEdit(QStringLiteral("Uplinkaddress"), page);
  domain_ = NewEdit(QStringLiteral("Domain"), page);
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(uplinkAddress_);
  addressRow->addWidget(new QLabel(QStringLiteral("@"), page));
  addressRow->addWidget(domain_);
  form->addRow(NewLabel(QStringLiteral("LblUplinkaddress"), QStringLiteral("Uplink-Adresse:"), page), addressRow);
  // A row without a label under the address, filled by WatchAddress for the uplink field.
  form->addRow(QString(), WatchAddress(uplinkAddress_, page));

  mailbox_ = new QComboBox(page);
  mailbox_->setObjectName(QStringLiteral("Mailbox"));
  form->addRow(QStringLiteral("Mailbox:"), mailbox_);

  active_ = new QRadioButton(QStringLiteral("Aktiv"), page);
  active_->setObjectName(QStringLiteral("Active"));
  inactive_ = new QRadioButton(QStringLiteral("Inaktiv"), page);
  inactive_->setObjectName(QStringLiteral("Inactive"));
  auto* activeRow = new QHBoxLayout;
  activeRow->addWidget(active_);
  activeRow->addWidget(inactive_);
  form->addRow(NewLabel(QStringLiteral("LblStatus"), QStringLiteral("Status:"), page), activeRow);

  sysop_ = NewEdit(QStringLiteral("Sysop"), page);
  form->addRow(QStringLiteral("Sysopname:"), sysop_);
  sysopAddress_ = NewEdit(QStringLiteral("Sysopaddress"), page);
  form->addRow(QStringLiteral("Sysop-Adresse:"), sysopAddress_);
  form->addRow(QString(), WatchAddress(sysopAddress_, page));
  password_ = NewPasswordEdit(QStringLiteral("Password"), page);
  form->addRow(QStringLiteral("Paketpasswort:"), password_);
  session_ = NewPasswordEdit(QStringLiteral("Session"), page);
  form->addRow(QStringLiteral("Sessionpasswort:"), session_);
  return page;
}

QWidget* TNetLinkProperties::BuildRobotPage(TRobotPage& robot, const QString& prefix,
                                            const QString& passwordName) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  robot.receiver = NewEdit(prefix + QStringLiteral("Receiver"), page);
  form->addRow(QStringLiteral("Empfänger:"), robot.receiver);
  robot.password = NewPasswordEdit(passwordName, page);
  form->addRow(QStringLiteral("Passwort:"), robot.password);
  robot.sender = NewEdit(prefix + QStringLiteral("Sender"), page);
  form->addRow(QStringLiteral("Absender:"), robot.sender);
  robot.titles = new QPlainTextEdit(page);
  robot.titles->setObjectName(prefix + QStringLiteral("Titles"));
  form->addRow(QStringLiteral("Betreffzeilen der Arealisten\n(eine je Zeile):"), robot.titles);
  // The spin boxes take their limits from TNetLink, so a value typed in cannot leave those ranges.
  robot.nameColumn = NewSpin(prefix + QStringLiteral("NameO"), TNetLink::MinNameColumn, TNetLink::MaxNameColumn, page);
  form->addRow(QStringLiteral("Spalte des Areanamens:"), robot.nameColumn);
  robot.descColumn = NewSpin(prefix + QStringLiteral("DescO"), TNetLink::MinDescColumn, TNetLink::MaxDescColumn, page);
  form->addRow(QStringLiteral("Spalte der Beschreibung:"), robot.descColumn);
  robot.descLine = NewSpin(prefix + QStringLiteral("DescL"), TNetLink::MinDescLine, TNetLink::MaxDescLine, page);
  form->addRow(QStringLiteral("Zeile der Beschreibung:"), robot.descLine);
  return page;
}

void TNetLinkProperties::ShowValues(TNetLink& l) {
  name_->setText(Q(l.Name));
  uplinkAddress_->setText(Q(l.UplinkAddress));
  domain_->setText(Q(l.Domain));
  // Refilled on every show, so mailboxes added or removed since the last show appear.
  mailbox_->clear();
  mailbox_->addItem(NoneText());
  for (int i = 0; i < mailboxes_.Count(); ++i)
    mailbox_->addItem(Q(mailboxes_.Name(i)));
  // Mailbox n is item n+1. For example Mailbox 2 selects item 3, while -1 or a number at or beyond
  // the count selects "(keine)".
  mailbox_->setCurrentIndex(l.Mailbox >= 0 && l.Mailbox < mailboxes_.Count() ? l.Mailbox + 1 : 0);
  active_->setChecked(l.Active);
  inactive_->setChecked(!l.Active);
  sysop_->setText(Q(l.Sysop));
  sysopAddress_->setText(Q(l.SysopAddress));
  password_->setText(Q(l.Password));
  session_->setText(Q(l.Session));

  auto showRobot = [](const TRobotPage& page, const TRobotFields& robot) {
    page.receiver->setText(Q(robot.receiver));
    page.password->setText(Q(robot.password));
    page.sender->setText(Q(robot.sender));
    page.titles->setPlainText(JoinLines(robot.titles));
    page.nameColumn->setValue(robot.nameColumn);
    page.descColumn->setValue(robot.descColumn);
    page.descLine->setValue(robot.descLine);
  };
  showRobot(areaFix_, AreaFixFields(l));
  showRobot(fileScan_, FileScanFields(l));
}

QString TNetLinkProperties::CaptionName(const TNetLink& link) const { return Q(link.Name); }

void TNetLinkProperties::Retranslate() {
  // Item 0 is always the "(keine)" entry added in ShowValues.
  mailbox_->setItemText(0, NoneText());
  RefreshEntryReasons(this);
}

bool TNetLinkProperties::StoreValues(TNetLink& l) {
  TFidoAddr uplinkAddress;
  TFidoAddr sysopAddress;
  // The uplink address is checked first, so focus goes to the first bad field. Both checks come
  // before any write, so a refusal leaves the link unchanged.
  if (!ReadAddress(uplinkAddress_, uplinkAddress)) {
    uplinkAddress_->setFocus();
    return false;
  }
  if (!ReadAddress(sysopAddress_, sysopAddress)) {
    sysopAddress_->setFocus();
    return false;
  }
  l.Name = name_->text().toStdU16String();
  l.UplinkAddress = uplinkAddress;
  l.Domain = domain_->text().toStdString();
  // The inverse of the mapping in ShowValues: "(keine)" at item 0 gives -1, item 3 gives 2.
  l.Mailbox = mailbox_->currentIndex() - 1;
  l.Active = active_->isChecked();
  l.Sysop = sysop_->text().toStdU16String();
  l.SysopAddress = sysopAddress;
  l.Password = password_->text().toStdString();
  l.Session = session_->text().toStdString();

  auto storeRobot = [](const TRobotPage& page, const TRobotFields& robot) {
    robot.receiver = page.receiver->text().toStdU16String();
    robot.password = page.password->text().toStdString();
    robot.sender = page.sender->text().toStdU16String();
    robot.titles = Lines(page.titles);
    robot.nameColumn = page.nameColumn->value();
    robot.descColumn = page.descColumn->value();
    robot.descLine = page.descLine->value();
  };
  storeRobot(areaFix_, AreaFixFields(l));
  storeRobot(fileScan_, FileScanFields(l));
  // Clamps after both robots are stored, so every field read from the widgets is covered.
  l.ClampRanges();

  // A negative index means the link is not in the list; then only the link's own name changes.
  const int index = links_.IndexOfObject(&l);
  if (index >= 0)
    links_.SetName(index, l.Name);
  return true;
}
