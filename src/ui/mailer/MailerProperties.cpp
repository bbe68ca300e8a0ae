#include "ui/mailer/MailerProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "comm/SerialPorts.h"
#include "core/MsgLangRes.h"
#include "ui/mailer/DeviceTypeDialog.h"
#include "ui/common/PropertiesInputs.h"

namespace {
const TMsgText Texts[] = {
    {"Form_Caption", u"Mailereinstellungen"},
    {"Lv_Device", u"Gerät"},
    {"Lv_Flags", u"Flags"},
    {"Msg_NewDevice", u"Neues Gerät"},
    {"Msg_AddDevice", u"Gerät hinzufügen"},
    {"Msg_EditDevice", u"Gerät ändern"},
    {"Msg_NoModemFound", u"An keiner seriellen Schnittstelle hat ein Modem geantwortet."},
};
const TsmlMsgLangRes Messages("TMailerProperties", Texts);

QString Msg(const char* key) { return QString::fromStdU16String(Messages.Msg(key)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.trimmed().toStdString(); }

// How long a serial line has to answer ATI when modems are detected.
constexpr std::chrono::milliseconds DetectLimit{1500};

// Megabytes a limit may be set to: up to 1 TiB.
constexpr int MaxMB = 1 << 20;
// Files a session may be limited to.
constexpr int MaxFileCount = 1000000;

// A titled group of labelled rows.
QFormLayout* NewFormGroup(const QString& objectName, const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(objectName);
  return new QFormLayout(box);
}

// A row of `form` with a number input called `objectName` and its label
// called objectName + "Label".
QSpinBox* AddSpinRow(QFormLayout* form, const QString& objectName, const QString& label, int min, int max) {
  QWidget* box = form->parentWidget();
  QSpinBox* spin = NewSpin(objectName, min, max, box);
  form->addRow(NewLabel(objectName + QStringLiteral("Label"), label, box), spin);
  return spin;
}
}  // namespace

TMailerProperties* TMailerProperties::ShowFor(TMailerCfg& cfg, QWidget* parent) {
  return Show<TMailerProperties>(cfg, [&] { return new TMailerProperties(cfg, parent); });
}

TMailerProperties::TMailerProperties(TMailerCfg& cfg, QWidget* parent)
    : TObjectPropertiesWindow(cfg, Messages, parent, Qt::Window) {
  setObjectName(QStringLiteral("MailerProperties"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemein"));
  tabs->addTab(BuildDevicesPage(), QStringLiteral("Geräte"));
  tabs->addTab(BuildDialPage(), QStringLiteral("Wahlumsetzung"));
  tabs->addTab(BuildExpertPage(), QStringLiteral("Experteneinstellungen"));
  tabs->addTab(BuildAnswerPage(), QStringLiteral("Anrufe"));
  SetPages(tabs);
  FollowLanguage({QStringLiteral("MailerPhone"), QStringLiteral("Devices")});
  Retranslate();
  RefreshView();
}

QString TMailerProperties::CaptionName(const TMailerCfg& /*cfg*/) const { return {}; }

void TMailerProperties::Retranslate() { devices_->setHeaderLabels({Msg("Lv_Device"), Msg("Lv_Flags")}); }

QWidget* TMailerProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout;
  name_ = NewEdit(QStringLiteral("MailerName"), page);
  form->addRow(NewLabel(QStringLiteral("MailerNameLabel"), QStringLiteral("Name:"), page), name_);
  sysop_ = NewEdit(QStringLiteral("MailerSysop"), page);
  form->addRow(NewLabel(QStringLiteral("MailerSysopLabel"), QStringLiteral("Sysop:"), page), sysop_);
  location_ = NewEdit(QStringLiteral("MailerLocation"), page);
  form->addRow(NewLabel(QStringLiteral("MailerLocationLabel"), QStringLiteral("Standort:"), page), location_);
  phone_ = new QComboBox(page);
  phone_->setObjectName(QStringLiteral("MailerPhone"));
  phone_->setEditable(true);
  phone_->addItem(QString::fromLatin1(TMailerCfg::Unpublished));
  form->addRow(NewLabel(QStringLiteral("MailerPhoneLabel"), QStringLiteral("Telefon:"), page), phone_);
  QFormLayout* redial = NewFormGroup(QStringLiteral("RedialBox"), QStringLiteral("Wahlwiederholung"), page);
  redials_ = AddSpinRow(redial, QStringLiteral("ReDials"), QStringLiteral("Wiederholungsversuche:"), 0, 99);
  redialWait_ = AddSpinRow(redial, QStringLiteral("ReDialWait"),
                           QStringLiteral("Wartezeit zwischen zwei Versuchen (s):"), 0, 3600);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(redial->parentWidget());
  layout->addStretch();
  return page;
}

QWidget* TMailerProperties::BuildDevicesPage() {
  auto* page = new QWidget;
  auto* hint = NewLabel(QStringLiteral("DevicesHint"),
                        QStringLiteral("Die Reihenfolge der Geräte (ihre Priorität) ändern Sie, indem Sie die Zeilen "
                                       "verschieben."),
                        page);
  hint->setWordWrap(true);
  devices_ = new QTreeWidget(page);
  devices_->setObjectName(QStringLiteral("Devices"));
  devices_->setColumnCount(2);
  devices_->setRootIsDecorated(false);
  devices_->setDragDropMode(QAbstractItemView::InternalMove);
  devices_->setEditTriggers(QAbstractItemView::EditKeyPressed);
  connect(devices_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { EditDevice(item); });
  connect(devices_->model(), &QAbstractItemModel::rowsMoved, this, [this] { SetModified(true); });
  connect(devices_, &QTreeWidget::itemChanged, this, [this] { SetModified(true); });
  auto* add = new QPushButton(QStringLiteral("Hinzufügen"), page);
  add->setObjectName(QStringLiteral("AddDevice"));
  connect(add, &QPushButton::clicked, this, [this] { EditDevice(nullptr); });
  auto* remove = new QPushButton(QStringLiteral("Löschen"), page);
  remove->setObjectName(QStringLiteral("DeleteDevice"));
  connect(remove, &QPushButton::clicked, this, [this] {
    delete devices_->currentItem();
    SetModified(true);
  });
  auto* detect = new QPushButton(QStringLiteral("Automatisch erkennen"), page);
  detect->setObjectName(QStringLiteral("DetectDevices"));
  connect(detect, &QPushButton::clicked, this, [this] { DetectDevices(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addWidget(detect);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(hint);
  layout->addWidget(devices_, 1);
  layout->addLayout(buttons);
  return page;
}

QWidget* TMailerProperties::BuildDialPage() {
  auto* page = new QWidget;
  dialTrans_ = new QPlainTextEdit(page);
  dialTrans_->setObjectName(QStringLiteral("DialTrans"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(dialTrans_);
  return page;
}

QWidget* TMailerProperties::BuildExpertPage() {
  auto* page = new QWidget;
  auto* protocols = new QGroupBox(QStringLiteral(" Erlaubte Protokolle in EMSI Sitzungen "), page);
  protocols->setObjectName(QStringLiteral("ProtocolsBox"));
  zmodem_ = NewCheck(QStringLiteral("ZModem"), QStringLiteral("ZModem"), protocols);
  zmodem_->setChecked(true);
  // ZModem is every EMSI mailer's common ground: it cannot be switched off.
  connect(zmodem_, &QCheckBox::toggled, zmodem_, [this](bool on) {
    if (!on) zmodem_->setChecked(true);
  });
  zedzap_ = NewCheck(QStringLiteral("ZedZap"), QStringLiteral("ZedZap"), protocols);
  hydra_ = NewCheck(QStringLiteral("Hydra"), QStringLiteral("Hydra"), protocols);
  auto* protocolLayout = new QVBoxLayout(protocols);
  for (QCheckBox* box : {zmodem_, zedzap_, hydra_}) protocolLayout->addWidget(box);
  auto* empty = new QGroupBox(QStringLiteral(" Leere Batches "), page);
  empty->setObjectName(QStringLiteral("EmptyBatchBox"));
  emptyBatch_ = new QComboBox(empty);
  emptyBatch_->setObjectName(QStringLiteral("EmptyBatch"));
  emptyBatch_->addItems({QStringLiteral("Leere Batches senden"), QStringLiteral("Dummypaket senden")});
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addWidget(emptyBatch_);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(protocols);
  layout->addWidget(empty);
  layout->addStretch();
  return page;
}

QWidget* TMailerProperties::BuildAnswerPage() {
  auto* page = new QWidget;
  allowUnprotected_ =
      NewCheck(QStringLiteral("AllowUnprotected"), QStringLiteral("Anrufer ohne Passwort zulassen"), page);
  auto* hint = NewLabel(QStringLiteral("UnprotectedHint"),
                        QStringLiteral("Systeme ohne Sitzungspasswort liefern in den Inbound für ungeschützte "
                                       "Sitzungen; importiert wird er nur auf Befehl."),
                        page);
  hint->setWordWrap(true);

  auto* limits = new QGroupBox(QStringLiteral(" Was ein Anrufer liefern darf (MB, 0: keine Grenze) "), page);
  limits->setObjectName(QStringLiteral("ReceiveLimitsBox"));
  auto* grid = new QGridLayout(limits);
  grid->addWidget(NewLabel(QStringLiteral("ProtectedLabel"), QStringLiteral("Mit Passwort"), limits), 0, 1);
  grid->addWidget(NewLabel(QStringLiteral("UnprotectedLabel"), QStringLiteral("Ohne Passwort"), limits), 0, 2);
  const auto addRow = [&](int row, const char* key, const QString& label, QSpinBox* TLimitInputs::*input,
                          int maximum = MaxMB) {
    const QString name = QString::fromLatin1(key);
    grid->addWidget(NewLabel(name + QStringLiteral("Label"), label, limits), row, 0);
    protected_.*input = NewSpin(name, 0, maximum, limits);
    unprotected_.*input = NewSpin(QStringLiteral("Unprotected") + name, 0, maximum, limits);
    (unprotected_.*input)->setEnabled(false);
    grid->addWidget(protected_.*input, row, 1);
    grid->addWidget(unprotected_.*input, row, 2);
  };
  addRow(1, "MaxFileMB", QStringLiteral("Größte Datei:"), &TLimitInputs::MaxFile);
  addRow(2, "MaxSessionMB", QStringLiteral("Je Sitzung:"), &TLimitInputs::MaxSession);
  addRow(3, "MinFreeMB", QStringLiteral("Freier Platz, der im Inbound bleibt:"), &TLimitInputs::MinFree);
  addRow(4, "MaxFiles", QStringLiteral("Dateien je Sitzung (Anzahl):"), &TLimitInputs::MaxFiles, MaxFileCount);
  connect(allowUnprotected_, &QCheckBox::toggled, this, [this](bool on) {
    for (QSpinBox* spin : {unprotected_.MaxFile, unprotected_.MaxSession, unprotected_.MinFree, unprotected_.MaxFiles})
      spin->setEnabled(on);
  });

  QFormLayout* sessions = NewFormGroup(QStringLiteral("SessionsBox"), QStringLiteral(" Sitzungen "), page);
  maxSessions_ =
      AddSpinRow(sessions, QStringLiteral("MaxSessions"), QStringLiteral("Gleichzeitig höchstens:"), 1, 999);
  maxSessionsPerIp_ =
      AddSpinRow(sessions, QStringLiteral("MaxSessionsPerIp"), QStringLiteral("Je IP-Adresse höchstens:"), 1, 999);
  loginTimeout_ =
      AddSpinRow(sessions, QStringLiteral("LoginTimeout"), QStringLiteral("Zeit für die Anmeldung (s):"), 1, 3600);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(allowUnprotected_);
  layout->addWidget(hint);
  layout->addWidget(limits);
  layout->addWidget(sessions->parentWidget());
  layout->addStretch();
  return page;
}

TMailerProperties::TLimitColumns TMailerProperties::LimitsOf(TMailerCfg& cfg) {
  return {{{&protected_, &cfg.Protected}, {&unprotected_, &cfg.Unprotected}}};
}

void TMailerProperties::EditDevice(QTreeWidgetItem* item) {
  auto* dialog = new TDeviceTypeDlg(Msg(item ? "Msg_EditDevice" : "Msg_AddDevice"), SerialLines(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (item) dialog->SetDevice(S(item->text(0)), S(item->text(1)));
  else dialog->SetDevice(S(Msg("Msg_NewDevice")), {});
  const int row = item ? devices_->indexOfTopLevelItem(item) : -1;
  connect(dialog, &QDialog::accepted, this, [this, dialog, row] {
    QTreeWidgetItem* edited = row >= 0 ? devices_->topLevelItem(row) : nullptr;
    if (edited) {
      edited->setText(0, Q(dialog->DeviceName()));
      edited->setText(1, Q(dialog->DeviceFlags()));
    } else {
      AddDevice(Q(dialog->DeviceName()), Q(dialog->DeviceFlags()));
    }
    SetModified(true);
  });
  dialog->open();
}

void TMailerProperties::DetectDevices() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto found = DetectModems(SerialLines(), DetectLimit);
  QApplication::restoreOverrideCursor();
  if (found.empty()) {
    QMessageBox::information(this, windowTitle(), Msg("Msg_NoModemFound"));
    return;
  }
  devices_->clear();
  for (const auto& [line, flags] : found) AddDevice(Q(line), Q(flags));
  SetModified(true);
}

void TMailerProperties::AddDevice(const QString& name, const QString& flags) {
  auto* item = new QTreeWidgetItem(devices_, {name, flags});
  item->setFlags((item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
}

void TMailerProperties::ShowValues(TMailerCfg& cfg) {
  name_->setText(Q(cfg.Name));
  sysop_->setText(Q(cfg.Sysop));
  location_->setText(Q(cfg.Location));
  phone_->setEditText(Q(cfg.Phone));
  redials_->setValue(cfg.ReDials);
  redialWait_->setValue(cfg.ReDialWait);
  {
    const QSignalBlocker quiet(devices_);
    devices_->clear();
    for (size_t i = 0; i < cfg.DeviceNames.size(); ++i) AddDevice(Q(cfg.DeviceNames[i]), Q(cfg.DeviceFlags[i]));
  }
  QStringList rules;
  for (const std::string& rule : cfg.DialTrans) rules << Q(rule);
  dialTrans_->setPlainText(rules.join(QLatin1Char('\n')));
  zedzap_->setChecked(cfg.ZedZap);
  hydra_->setChecked(cfg.Hydra);
  emptyBatch_->setCurrentIndex(cfg.SendDummy ? 1 : 0);
  allowUnprotected_->setChecked(cfg.AllowUnprotected);
  for (const auto& [inputs, limits] : LimitsOf(cfg)) {
    inputs->MaxFile->setValue(limits->MaxFile);
    inputs->MaxSession->setValue(limits->MaxSession);
    inputs->MinFree->setValue(limits->MinFree);
    inputs->MaxFiles->setValue(limits->MaxFiles);
  }
  maxSessions_->setValue(cfg.MaxSessions);
  maxSessionsPerIp_->setValue(cfg.MaxSessionsPerIp);
  loginTimeout_->setValue(cfg.LoginTimeout);
}

bool TMailerProperties::StoreValues(TMailerCfg& cfg) {
  cfg.Name = S(name_->text());
  cfg.Sysop = S(sysop_->text());
  cfg.Location = S(location_->text());
  cfg.Phone = S(phone_->currentText());
  cfg.ReDials = redials_->value();
  cfg.ReDialWait = redialWait_->value();
  cfg.DeviceNames.clear();
  cfg.DeviceFlags.clear();
  for (int i = 0; i < devices_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = devices_->topLevelItem(i);
    if (S(row->text(0)).empty()) continue;
    cfg.DeviceNames.push_back(S(row->text(0)));
    cfg.DeviceFlags.push_back(S(row->text(1)));
  }
  cfg.DialTrans.clear();
  for (const QString& line : dialTrans_->toPlainText().split(QLatin1Char('\n'))) {
    if (!S(line).empty()) cfg.DialTrans.push_back(S(line));
  }
  cfg.ZedZap = zedzap_->isChecked();
  cfg.Hydra = hydra_->isChecked();
  cfg.SendDummy = emptyBatch_->currentIndex() == 1;
  cfg.AllowUnprotected = allowUnprotected_->isChecked();
  for (const auto& [inputs, limits] : LimitsOf(cfg)) {
    limits->MaxFile = inputs->MaxFile->value();
    limits->MaxSession = inputs->MaxSession->value();
    limits->MinFree = inputs->MinFree->value();
    limits->MaxFiles = inputs->MaxFiles->value();
  }
  cfg.MaxSessions = maxSessions_->value();
  cfg.MaxSessionsPerIp = maxSessionsPerIp_->value();
  cfg.LoginTimeout = loginTimeout_->value();
  return true;
}
