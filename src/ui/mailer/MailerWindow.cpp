#include "ui/mailer/MailerWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "mailer/MailerLog.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/ByteSizeText.h"
#include "ui/common/ConcurrentUpdater.h"
#include "ui/common/FormLangRes.h"
#include "ui/mailer/CertificateWarning.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Ready", u"Bereit"},
    {"MSG_Running", u"Verbindung mit %s (%s)"},
    {"MSG_Transfer", u"%s von %s, %s, noch %s"},
    {"MSG_Rate", u"%s/s"},
    {"MSG_ConnectionTime", u"Verbunden seit %s"},
    {"MSG_Redial", u"Neuer Wahlversuch in %d Sekunden"},
    {"MSG_Failed", u"Fehlgeschlagen: %s"},
    {"MSG_Stopped", u"Vom Benutzer abgebrochen"},
    {"MSG_MailerInUse", u"Mailer ist in Benutzung!"},
    {"MSG_UnknownAddr",
     u"Bitte geben sie in den Mailboxeinstellungen die Parameter der Mailbox mit der Adresse %s an "
     u"oder binden Sie eine Nodeliste ein, in der diese Mailbox gelistet ist!"},
    {"MSG_CertificateChanged",
     u"Das Zertifikat von %s hat sich geändert. Es gab keine Sitzung. Nehmen Sie das neue "
     u"Zertifikat in den Eigenschaften der Mailbox nur an, wenn der Wechsel erwartet war."},
};
const TsmlMsgLangRes Messages("TMailerForm", Texts);

QString Msg(const char* key, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(key, args));
}

std::u16string Size(int64_t bytes) { return ByteSizeText(bytes).toStdU16String(); }

// A log line is "yyyy-mm-dd hh:nn:ss CODE text"; a line of another form
// (the count of lines left out) is all text.
constexpr qsizetype TimeLength = 19, CodeLength = 4;
// The rows the log keeps: a remote's chat and debug lines reach it, so the
// oldest rows go once a session has written this many.
constexpr int MaxLogRows = 5000;

enum TLogColumn { ColTime, ColCode, ColText };
}  // namespace

TMailerWindow::TMailerWindow(QWidget* parent, const TQLClock& clock)
    : QWidget(parent, Qt::Window), clock_(clock), updater_(new TConcurrentUpdater(this)) {
  setObjectName(QStringLiteral("MailerWindow"));
  setWindowTitle(QStringLiteral("Harbinet Mailer"));
  auto* grid = new QGridLayout;
  auto row = [this, grid](int at, const char* name, const QString& caption) {
    auto* title = new QLabel(caption, this);
    title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
    auto* value = new QLabel(QStringLiteral("?"), this);
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(title, at, 0);
    grid->addWidget(value, at, 1, 1, 2);
    return value;
  };
  status_ = row(0, "Status", QStringLiteral("Status:"));
  status_->setWordWrap(true);
  device_ = row(1, "Device", QStringLiteral("Gerät:"));
  system_ = row(2, "System", QStringLiteral("System:"));
  sysop_ = row(3, "Sysop", QStringLiteral("Sysop:"));
  mailer_ = row(4, "Mailer", QStringLiteral("Mailer:"));
  rx_ = AddTransfer(grid, 5, "Receive", QStringLiteral("Empfang:"));
  tx_ = AddTransfer(grid, 7, "Send", QStringLiteral("Senden:"));
  grid->setColumnStretch(1, 1);
  certificate_ = new TCertificateWarning(this);
  certificate_->hide();
  log_ = new QTreeWidget(this);
  log_->setObjectName(QStringLiteral("Log"));
  log_->setRootIsDecorated(false);
  log_->setUniformRowHeights(true);
  log_->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Code"), QStringLiteral("Meldung")});
  log_->header()->setStretchLastSection(true);
  log_->setColumnWidth(ColTime, log_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00__")));
  log_->setColumnWidth(ColCode, log_->fontMetrics().horizontalAdvance(QStringLiteral("WWWW__")));
  received_ = new QTreeWidget(this);
  received_->setObjectName(QStringLiteral("ReceivedFiles"));
  received_->setRootIsDecorated(false);
  received_->setHeaderLabels({QStringLiteral("Empfangene Datei"), QStringLiteral("Größe")});
  received_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  received_->header()->setStretchLastSection(false);
  received_->setMaximumHeight(received_->fontMetrics().height() * 8);
  received_->hide();
  hangUp_ = new QPushButton(QStringLiteral("Auflegen"), this);
  hangUp_->setObjectName(QStringLiteral("HangUpBtn"));
  hangUp_->setEnabled(false);
  connect(hangUp_, &QPushButton::clicked, this, &TMailerWindow::HangUp);
  auto* close = new QPushButton(QStringLiteral("Schliessen"), this);
  close->setObjectName(QStringLiteral("CloseBtn"));
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  debugInfo_ = new QCheckBox(QStringLiteral("Debuginformationen"), this);
  debugInfo_->setObjectName(QStringLiteral("DebugInfo"));
  connect(debugInfo_, &QCheckBox::toggled, this, &TMailerWindow::SetDebugInfo);
  protocolDetailsBox_ = new QCheckBox(QStringLiteral("Protokolldetails erfassen"), this);
  protocolDetailsBox_->setObjectName(QStringLiteral("ProtocolDetails"));
  connect(protocolDetailsBox_, &QCheckBox::toggled, this, [this](bool on) { protocolDetails_ = on; });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(debugInfo_);
  buttons->addWidget(protocolDetailsBox_);
  buttons->addStretch();
  buttons->addWidget(hangUp_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(certificate_);
  layout->addWidget(log_, 1);
  layout->addWidget(received_);
  layout->addLayout(buttons);
  resize(720, 520);
  statusClock_ = new QTimer(this);
  statusClock_->setInterval(1000);
  connect(statusClock_, &QTimer::timeout, this, &TMailerWindow::Tick);

  auto* lang = new TsmlFormLangRes(this, "TMailerForm");
  lang->IgnoreFormCaption = true;
  lang->IncludeListViewHead = true;
  lang->IgnoreControls = {QStringLiteral("Status"),
                          QStringLiteral("Device"),
                          QStringLiteral("System"),
                          QStringLiteral("Sysop"),
                          QStringLiteral("Mailer"),
                          QStringLiteral("ReceiveFile"),
                          QStringLiteral("ReceiveNumbers"),
                          QStringLiteral("SendFile"),
                          QStringLiteral("SendNumbers"),
                          QStringLiteral("CertificateHeading"),
                          QStringLiteral("CertificateWarningIcon"),
                          QStringLiteral("StoredFingerprint"),
                          QStringLiteral("ShownFingerprint"),
                          QStringLiteral("StoredCaption"),
                          QStringLiteral("ShownCaption")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

TMailerWindow::~TMailerWindow() {
  // The session thread's view calls go through the updater, which goes with
  // this window: end the thread first.
  session_.request_stop();
  if (session_.joinable()) session_.join();
}

TMailerWindow::TTransferView TMailerWindow::AddTransfer(QGridLayout* grid, int row, const char* name,
                                                        const QString& caption) {
  auto* title = new QLabel(caption, this);
  title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  auto* file = new QLabel(this);
  file->setObjectName(QString::fromLatin1(name) + QStringLiteral("File"));
  auto* numbers = new QLabel(this);
  numbers->setObjectName(QString::fromLatin1(name) + QStringLiteral("Numbers"));
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QString::fromLatin1(name) + QStringLiteral("Bar"));
  bar->setRange(0, 100);
  bar->setValue(0);
  grid->addWidget(title, row, 0);
  grid->addWidget(file, row, 1);
  grid->addWidget(bar, row, 2);
  grid->addWidget(numbers, row + 1, 1, 1, 2);
  return {file, numbers, bar};
}

void TMailerWindow::Retranslate() {
  certificate_->Retranslate();
  if (!running_) ShowOutcome();
}

void TMailerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return hide();
  QWidget::keyPressEvent(event);
}

bool TMailerWindow::RefuseWhileRunning(QWidget* owner) {
  if (!running_) return false;
  ShowMessageBox(owner, QMessageBox::Warning, windowTitle(), Msg("MSG_MailerInUse"), QMessageBox::Ok);
  return true;
}

void TMailerWindow::ShowUnknownAddress(QWidget* owner, TFidoAddr address) {
  ShowMessageBox(owner, QMessageBox::Critical, windowTitle(), Msg("MSG_UnknownAddr", {Utf8ToUtf16(AddrToStr(address))}),
                 QMessageBox::Ok);
}

bool TMailerWindow::Poll(TMailerSetup setup, TCallOptions options, TPollTarget target) {
  if (running_) return false;
  show();
  raise();
  if (session_.joinable()) session_.join();
  running_ = true;
  target_ = target;
  outcome_ = {};
  log_->clear();
  received_->clear();
  received_->hide();
  certificate_->hide();
  for (QLabel* label : {system_, sysop_, mailer_, device_}) label->setText(QStringLiteral("?"));
  for (const TTransferView& view : {rx_, tx_}) {
    view.File->clear();
    view.Numbers->clear();
    view.Bar->setValue(0);
  }
  rxRate_ = txRate_ = TSessionRate(clock_.Now());
  SetStatus(Msg("MSG_Running", {Utf8ToUtf16(target.SystemName), Utf8ToUtf16(AddrToStr(target.Address))}));
  hangUp_->setEnabled(true);
  // Nothing escapes the session thread: a failure the call does not turn
  // into its outcome ends the session as broken with the reason.
  session_ = std::jthread([this, setup = std::move(setup), options, target](std::stop_token stop) {
    TPollOutcome outcome;
    std::vector<std::u16string> lines;
    try {
      TMailerCall call(setup, options, this);
      outcome = call.Poll(target, stop);
      lines = call.Log().Lines();
    } catch (...) {
      outcome.End = TPollEnd::Broken;
      outcome.Reason = CurrentExceptionText();
      LogError("Mailer session broken: " + outcome.Reason);
    }
    updater_->Exec([this, outcome, lines] { Finished(outcome, lines); });
  });
  return true;
}

void TMailerWindow::HangUp() { session_.request_stop(); }

void TMailerWindow::SetDiagnosticsFiles(std::filesystem::path deviceLog, std::filesystem::path debugTrace) {
  {
    std::lock_guard lock(deviceMutex_);
    deviceLogFile_ = std::move(deviceLog);
    debugTraceFile_ = std::move(debugTrace);
  }
  SetDebugInfo(debugInfo_->isChecked());
}

void TMailerWindow::SetDebugInfo(bool on) {
  std::lock_guard lock(deviceMutex_);
  deviceLogging_ = on && !deviceLogFile_.empty();
  if (deviceLog_) deviceLog_->SetLogging(deviceLogging_);
  SetDebugLogFile(on ? debugTraceFile_ : std::filesystem::path());
}

void TMailerWindow::DeviceInUse(TQLDeviceLog* log) {
  std::lock_guard lock(deviceMutex_);
  if (deviceLog_ && !log) deviceLog_->SetLogging(false);
  deviceLog_ = log;
  if (!log) return;
  log->SetLogFile(deviceLogFile_);
  log->SetLogging(deviceLogging_);
}

void TMailerWindow::Finished(TPollOutcome outcome, std::vector<std::u16string> lines) {
  if (session_.joinable()) session_.join();
  running_ = false;
  outcome_ = std::move(outcome);
  lines_ = std::move(lines);
  hangUp_->setEnabled(false);
  statusClock_->stop();
  clockShows_ = TClockShows::Nothing;
  ShowOutcome();
  ShowReceived();
  emit SessionFinished();
}

void TMailerWindow::ShowOutcome() {
  certificate_->setVisible(outcome_.End == TPollEnd::CertificateChanged);
  switch (outcome_.End) {
    case TPollEnd::Completed: return SetStatus(Msg("MSG_Ready"));
    case TPollEnd::Stopped: return SetStatus(Msg("MSG_Stopped"), true);
    case TPollEnd::CertificateChanged: {
      const QString heading = Msg("MSG_CertificateChanged", {Utf8ToUtf16(target_.SystemName)});
      certificate_->ShowCertificates(heading, target_.Tls.Pinned, outcome_.Certificate);
      return SetStatus(heading, true);
    }
    default: break;
  }
  // Why: the outcome's words, else the text of the log's last line, which
  // names what was missing (no uplink, no device, the node busy).
  QString why = QString::fromStdString(outcome_.Reason);
  if (why.isEmpty() && log_->topLevelItemCount() > 0)
    why = log_->topLevelItem(log_->topLevelItemCount() - 1)->text(ColText);
  SetStatus(Msg("MSG_Failed", {why.toStdU16String()}), true);
}

void TMailerWindow::ShowReceived() {
  received_->clear();
  for (const TReceivedFile& file : outcome_.Received) {
    auto* item = new QTreeWidgetItem(received_, {QString::fromStdString(file.Name), ByteSizeText(file.Size)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  received_->resizeColumnToContents(1);
  received_->setVisible(!outcome_.Received.empty());
}

void TMailerWindow::SetStatus(const QString& text, bool failed) {
  status_->setText(text);
  status_->setStyleSheet(failed ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

void TMailerWindow::AppendLog(const QString& line) {
  while (log_->topLevelItemCount() >= MaxLogRows) delete log_->takeTopLevelItem(0);
  auto* item = new QTreeWidgetItem(log_);
  const bool coded = line.size() > TimeLength + CodeLength + 1 && line[TimeLength] == u' ' &&
                     line[TimeLength + CodeLength + 1] == u' ';
  if (coded) {
    item->setText(ColTime, line.left(TimeLength));
    item->setText(ColCode, line.mid(TimeLength + 1, CodeLength).trimmed());
    item->setText(ColText, line.mid(TimeLength + CodeLength + 2));
  } else {
    item->setText(ColText, line);
  }
  item->setToolTip(ColText, item->text(ColText));
  log_->scrollToItem(item);
}

void TMailerWindow::Tick() {
  const auto now = clock_.Now();
  if (clockShows_ == TClockShows::Connected) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(now - clockFrom_);
    SetStatus(Msg("MSG_ConnectionTime", {Utf8ToUtf16(MailerDuration(since))}));
  } else if (clockShows_ == TClockShows::Redial) {
    const auto left = std::max<int64_t>(0, std::chrono::ceil<std::chrono::seconds>(clockFrom_ - now).count());
    SetStatus(Msg("MSG_Redial", {Utf8ToUtf16(std::to_string(left))}));
  }
}

void TMailerWindow::LogLine(const std::u16string& line) {
  updater_->Exec([this, line = QString::fromStdU16String(line)] { AppendLog(line); });
}

void TMailerWindow::RemoteInfo(const std::string& system, const std::string& sysop, const std::string& mailer) {
  updater_->UpdateLabel(system_, QString::fromStdString(system));
  updater_->UpdateLabel(sysop_, QString::fromStdString(sysop));
  updater_->UpdateLabel(mailer_, QString::fromStdString(mailer));
}

void TMailerWindow::Dialling(const std::string& device) {
  updater_->Exec([this, device = QString::fromStdString(device)] {
    device_->setText(device);
    if (clockShows_ == TClockShows::Nothing) return;
    statusClock_->stop();
    clockShows_ = TClockShows::Nothing;
    SetStatus(Msg("MSG_Running", {Utf8ToUtf16(target_.SystemName), Utf8ToUtf16(AddrToStr(target_.Address))}));
  });
}

void TMailerWindow::Connected() {
  const TQLTime at = clock_.Now();
  updater_->Exec([this, at] {
    clockShows_ = TClockShows::Connected;
    clockFrom_ = at;
    Tick();
    statusClock_->start();
  });
}

void TMailerWindow::Redialling(std::chrono::seconds wait) {
  const TQLTime at = clock_.Now() + wait;
  updater_->Exec([this, at] {
    clockShows_ = TClockShows::Redial;
    clockFrom_ = at;
    Tick();
    statusClock_->start();
  });
}

void TMailerWindow::Progress(bool receiving, const TQLProgress& p) {
  const TTransferView& view = receiving ? rx_ : tx_;
  const TTransferFigures figures = (receiving ? rxRate_ : txRate_).Add(p, clock_.Now());
  const std::u16string left = figures.Left ? Utf8ToUtf16(MailerDuration(*figures.Left)) : u"?";
  const std::u16string rate = Messages.Format("MSG_Rate", {Size(figures.Rate)});
  updater_->UpdateLabel(view.File, QString::fromStdString(p.FileName));
  updater_->UpdateLabel(view.Numbers, Msg("MSG_Transfer", {Size(p.CurrentPosition), Size(p.FileSize), rate, left}));
  updater_->UpdateProgressBar(view.Bar, -1, p.FileSize > 0 ? static_cast<int>(p.CurrentPosition * 100 / p.FileSize) : 0,
                              -1);
}
