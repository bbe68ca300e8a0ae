#include "ui/mailer/MBProperties.h"

#include "ui/common/PropertiesInputs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "areamgr/EntryChecks.h"
#include "areamgr/LinkList.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "mailer/MBList.h"
#include "mailer/MailBoxFlags.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/mailer/CertificateWarning.h"

namespace {

const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
    {"MSG_TlsOffered", u"Bei der letzten Sitzung zeigte das System ein anderes Zertifikat. Nehmen Sie es nur an, "
                       u"wenn der Wechsel erwartet war."},
};
const TsmlMsgLangRes Messages("TMBProperties", Texts);

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A titled group of radio buttons, one per text, with ids 0, 1, ...; the
// group is called `objectName`, its box objectName + "Box" and its buttons
// objectName + id.
QButtonGroup* NewRadioGroup(const QString& title, const QStringList& items, const QString& objectName,
                            QWidget* parent, QVBoxLayout* into) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(objectName + QStringLiteral("Box"));
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(objectName);
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    radio->setObjectName(objectName + QString::number(i));
    group->addButton(radio, i);
    layout->addWidget(radio);
  }
  into->addWidget(box);
  return group;
}

}  // namespace

TMBProperties* TMBProperties::ShowFor(TMailBox& box, TMBList& list, QWidget* parent, const TLinkList* uplinks) {
  return Show<TMBProperties>(box, [&] { return new TMBProperties(box, list, parent, uplinks); });
}

TMBProperties::TMBProperties(TMailBox& box, TMBList& list, QWidget* parent, const TLinkList* uplinks)
    : TObjectPropertiesWindow(box, Messages, parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      list_(list),
      uplinks_(uplinks) {
  setObjectName(QStringLiteral("MBProperties"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemein"));
  tabs->addTab(BuildModemPage(), QStringLiteral("Modem && ISDN"));
  tabs->addTab(BuildIpPage(), QStringLiteral("Fido Over IP"));
  tabs->addTab(BuildFilelistPage(), QStringLiteral("Fileliste"));
  tabs->addTab(BuildTlsPage(), QStringLiteral("TLS"));
  connect(address_, &QLineEdit::textChanged, this, &TMBProperties::UpdateEmsiNote);
  SetPages(tabs);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The ports are numbers, taken as shown; the note on an offered
  // certificate is a message with its fingerprint.
  FollowLanguage({QStringLiteral("Port"), QStringLiteral("TlsOfferedNote"), QStringLiteral("CertificateHeading"),
                  QStringLiteral("CertificateWarningIcon"), QStringLiteral("StoredFingerprint"), QStringLiteral("ShownFingerprint"),
                  QStringLiteral("StoredCaption"), QStringLiteral("ShownCaption")});
  RefreshView();
}

QWidget* TMBProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  name_ = NewEdit("Name", page);
  form->addRow(QStringLiteral("Mailboxname:"), name_);
  sysop_ = NewEdit("Sysop", page);
  form->addRow(QStringLiteral("Sysop:"), sysop_);
  address_ = NewEdit("Address", page);
  form->addRow(QStringLiteral("Fido Adresse:"), address_);
  form->addRow(QString(), WatchAddress(address_, page));
  return page;
}

QWidget* TMBProperties::BuildModemPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  numbers_ = new QPlainTextEdit(page);
  numbers_->setObjectName(QStringLiteral("Numbers"));
  auto* numbersBox = new QGroupBox(QStringLiteral(" Rufnummern "), page);
  numbersBox->setObjectName(QStringLiteral("NumbersBox"));
  (new QVBoxLayout(numbersBox))->addWidget(numbers_);
  layout->addWidget(numbersBox);
  modem_ = NewRadioGroup(QStringLiteral(" Analoges Modem "),
                         {QStringLiteral("Kein analoges Modem"), QStringLiteral("Modem 9600 (V.32)"),
                          QStringLiteral("Modem 14400 (V.32bis)"), QStringLiteral("Modem 16800 (Zyxel)"),
                          QStringLiteral("Modem 19200 (V.32 Terbo)"), QStringLiteral("Modem 28800 (V.Fast Class)"),
                          QStringLiteral("Modem 28800 (V.34)")},
                         QStringLiteral("Modem"), page, layout);
  isdn_ = NewRadioGroup(QStringLiteral(" ISDN "), {QStringLiteral("Kein ISDN"), QStringLiteral("ISDN 64000 (X.75)")},
                        QStringLiteral("Isdn"), page, layout);
  return page;
}

QWidget* TMBProperties::BuildIpPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  host_ = NewEdit("Host", page);
  form->addRow(QStringLiteral("Host:"), host_);
  hostReason_ = new TEntryReason(
      host_, [](const QString& text) { return HostReason(CheckHostEntry(text.toStdString())); }, page);
  form->addRow(QString(), hostReason_);
  protocol_ = new QComboBox(page);
  protocol_->setObjectName(QStringLiteral("Protocol"));
  protocol_->addItems({QStringLiteral("BinkP"), QStringLiteral("Telnet"), QStringLiteral("ifcifo (Raw)")});
  form->addRow(QStringLiteral("Protokoll:"), protocol_);
  port_ = new QComboBox(page);
  port_->setObjectName(QStringLiteral("Port"));
  port_->setEditable(true);
  port_->addItems({QStringLiteral("24554 (BinkP)"), QStringLiteral("23 (Telnet)"), QStringLiteral("60179 (ifcifo)"),
                   QStringLiteral("60177 (ifcifo)")});
  form->addRow(QStringLiteral("Port:"), port_);
  portReason_ = new TEntryReason(
      port_->lineEdit(), [](const QString& text) { return PortReason(PortEntryValid(text.toStdString())); }, page);
  form->addRow(QString(), portReason_);
  connect(protocol_, &QComboBox::activated, this, [this](int index) {
    const QString port = QString::fromLatin1(DefaultPort(static_cast<TIpProtocol>(index)));
    for (int i = 0; i < port_->count(); ++i)
      if (port_->itemText(i).section(u' ', 0, 0) == port)
        port_->setCurrentIndex(i);
  });

  // CRAM-MD5 is required unless the user allows a plain password here; an
  // undecided mailbox shows as required and stays undecided until a click.
  requireCram_ = NewCheck(QStringLiteral("RequireCram"),
                          QStringLiteral("CRAM-MD5 verlangen (das Passwort nie im Klartext senden)"), page);
  form->addRow(QString(), requireCram_);
  plainWarning_ = NewLabel(QStringLiteral("PlainPasswordWarning"),
                           QStringLiteral("Ohne CRAM-MD5 geht das Passwort im Klartext an jeden, der unter dem Host "
                                          "antwortet (ein falscher DNS-Eintrag, eine falsche Route genügt); wer es "
                                          "mitliest, kann als dieser Point pollen."),
                           page);
  plainWarning_->setWordWrap(true);
  form->addRow(QString(), plainWarning_);
  connect(requireCram_, &QCheckBox::clicked, this, [this] {
    cramDecided_ = true;
    plainWarning_->setVisible(!requireCram_->isChecked());
    SetModified(true);
  });

  emsiNote_ = NewLabel(QStringLiteral("EmsiPasswordNote"),
                       QStringLiteral("EMSI sendet das Sitzungspasswort im Klartext: über das Internet kann es "
                                      "jeder auf dem Weg mitlesen."),
                       page);
  emsiNote_->setWordWrap(true);
  form->addRow(QString(), emsiNote_);
  connect(host_, &QLineEdit::textChanged, this, &TMBProperties::UpdateEmsiNote);
  connect(protocol_, &QComboBox::currentIndexChanged, this, &TMBProperties::UpdateEmsiNote);
  return page;
}

void TMBProperties::UpdateEmsiNote() {
  const TAddressCheck address = CheckAddressEntry(address_->text().toStdString());
  const TNetLink* link = uplinks_ && address.Usable() ? uplinks_->FindByUplinkAddress(address.Address, true) : nullptr;
  const bool emsiOverIp = !host_->text().trimmed().isEmpty() &&
                          static_cast<TIpProtocol>(protocol_->currentIndex()) != TIpProtocol::BinkP;
  emsiNote_->setVisible(emsiOverIp && link && !link->Session.empty());
}

QWidget* TMBProperties::BuildFilelistPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  filelist_ = NewEdit("Filelist", page);
  auto* browse = new QToolButton(page);
  browse->setObjectName(QStringLiteral("BtnBrowseFilelist"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), filelist_->text());
    if (!file.isEmpty()) {
      filelist_->setText(file);
      SetModified(true);
    }
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(filelist_);
  fileRow->addWidget(browse);
  form->addRow(NewLabel(QStringLiteral("LblFilelist"), QStringLiteral("Fileliste:"), page), fileRow);
  indicator_ = NewEdit("AreaIndicator", page);
  form->addRow(QStringLiteral("Kennzeichen der Area:"), indicator_);
  line_ = NewSpin("AreaLine", TMailBox::MinAreaLine, TMailBox::MaxAreaLine, page);
  form->addRow(QStringLiteral("Zeilenabstand:"), line_);
  column_ = NewSpin("AreaColumn", TMailBox::MinAreaColumn, TMailBox::MaxAreaColumn, page);
  form->addRow(QStringLiteral("Spalte:"), column_);
  size_ = NewSpin("AreaSize", TMailBox::MinAreaSize, TMailBox::MaxAreaSize, page);
  form->addRow(QStringLiteral("Maximale Länge:"), size_);
  return page;
}

QWidget* TMBProperties::BuildTlsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  tls_ = NewCheck(QStringLiteral("UseTls"), QStringLiteral("BinkP über TLS (verschlüsselt, eigener Port)"), page);
  form->addRow(QString(), tls_);
  tlsPort_ = NewSpin("TlsPort", 1, 65535, page);
  form->addRow(QStringLiteral("TLS-Port:"), tlsPort_);
  tlsPinned_ = NewEdit("TlsFingerprint", page);
  tlsPinned_->setReadOnly(true);
  tlsPinned_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  tlsPinned_->setMinimumWidth(tlsPinned_->fontMetrics().horizontalAdvance(QString(96, u'D')));
  tlsPinned_->setPlaceholderText(QStringLiteral("wird bei der ersten Sitzung gespeichert"));
  form->addRow(QStringLiteral("Zertifikat (SHA-256):"), tlsPinned_);
  tlsOffered_ = new TCertificateWarning(page);
  tlsOffered_->setObjectName(QStringLiteral("TlsOfferedNote"));
  form->addRow(tlsOffered_);
  acceptCertificate_ = new QPushButton(QStringLiteral("Neues Zertifikat annehmen"), page);
  acceptCertificate_->setObjectName(QStringLiteral("BtnAcceptCertificate"));
  form->addRow(QString(), acceptCertificate_);
  connect(acceptCertificate_, &QPushButton::clicked, this, [this] {
    tlsPinned_->setText(Q(offered_));
    tlsOffered_->hide();
    acceptCertificate_->hide();
    SetModified(true);
  });
  return page;
}

void TMBProperties::ShowValues(TMailBox& b) {
  name_->setText(Q(b.Name));
  sysop_->setText(Q(b.Sysop));
  address_->setText(Q(b.Address.AsString()));
  QStringList numbers;
  for (const std::string& number : b.Numbers)
    numbers << Q(number);
  numbers_->setPlainText(numbers.join(u'\n'));

  const TMailBoxConnection c = ParseConnectionFlags(b.Flags);
  modem_->button(static_cast<int>(c.Modem))->setChecked(true);
  isdn_->button(c.Isdn ? 1 : 0)->setChecked(true);
  host_->setText(Q(c.Host));
  protocol_->setCurrentIndex(static_cast<int>(c.Protocol));
  port_->setEditText(Q(c.Port));
  cramDecided_ = false;
  requireCram_->setChecked(b.Cram != TMailBox::TCram::Allowed);
  plainWarning_->setVisible(b.Cram == TMailBox::TCram::Allowed);
  UpdateEmsiNote();

  filelist_->setText(Q(b.Filelist));
  indicator_->setText(Q(b.AreaIndicator));
  line_->setValue(b.AreaLine);
  column_->setValue(b.AreaColumn);
  size_->setValue(b.AreaSize);

  tls_->setChecked(b.Tls);
  tlsPort_->setValue(b.TlsPort);
  tlsPinned_->setText(Q(b.TlsPinned));
  offered_ = b.TlsOffered;
  ShowOfferedNote();
  tlsOffered_->setVisible(!offered_.empty());
  acceptCertificate_->setVisible(!offered_.empty());
}

QString TMBProperties::CaptionName(const TMailBox& box) const { return Q(box.Name); }

void TMBProperties::Retranslate() {
  RefreshEntryReasons(this);
  ShowOfferedNote();
}

void TMBProperties::ShowOfferedNote() {
  tlsOffered_->Retranslate();
  tlsOffered_->ShowCertificates(Q(Messages.Format("MSG_TlsOffered", {})), tlsPinned_->text().toStdString(), offered_);
}

bool TMBProperties::StoreValues(TMailBox& b) {
  const TAddressCheck address = CheckAddressEntry(address_->text().toStdString());
  QWidget* wrong = !address.Usable() ? static_cast<QWidget*>(address_)
                   : !hostReason_->Right() ? static_cast<QWidget*>(host_)
                   : !portReason_->Right() ? static_cast<QWidget*>(port_)
                                            : nullptr;
  if (wrong) {
    wrong->setFocus();
    return false;
  }
  b.Name = name_->text().toStdU16String();
  b.Sysop = sysop_->text().toStdU16String();
  b.Address.SetAddress(address.Address);
  b.Numbers.clear();
  for (const QString& line : numbers_->toPlainText().split(u'\n')) {
    const QString number = line.trimmed();
    if (!number.isEmpty())
      b.Numbers.push_back(number.toStdString());
  }

  TMailBoxConnection c;
  c.Modem = static_cast<TAnalogModem>(modem_->checkedId());
  c.Isdn = isdn_->checkedId() == 1;
  c.Host = host_->text().trimmed().toStdString();
  c.Protocol = static_cast<TIpProtocol>(protocol_->currentIndex());
  c.Port = port_->currentText().toStdString();
  b.Flags = BuildConnectionFlags(c, b.Flags);
  if (cramDecided_)
    b.Cram = requireCram_->isChecked() ? TMailBox::TCram::Required : TMailBox::TCram::Allowed;

  b.Filelist = filelist_->text().toStdString();
  b.AreaIndicator = indicator_->text().toStdU16String();
  b.AreaLine = line_->value();
  b.AreaColumn = column_->value();
  b.AreaSize = size_->value();
  b.Tls = tls_->isChecked();
  b.TlsPort = tlsPort_->value();
  if (!offered_.empty() && b.TlsOffered == offered_ && tlsPinned_->text().toStdString() == offered_)
    b.AcceptOfferedCertificate();
  b.ClampRanges();

  const int index = list_.IndexOfObject(&b);
  if (index >= 0)
    list_.SetName(index, b.Name);
  return true;
}
