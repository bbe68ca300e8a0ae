#include "ui/mailer/MailerWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "ui/common/ConcurrentUpdater.h"
#include "ui/common/FormLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Ready", u"Bereit"},
    {"MSG_Running", u"Verbindung mit %s (%s)"},
    {"MSG_Transfer", u"%s von %s Bytes, %s Bytes/s, noch %s"},
};
const TsmlMsgLangRes Messages("TMailerForm", Texts);

QString Msg(const char* key, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(key, args));
}

std::u16string Number(int64_t n) { return Utf8ToUtf16(std::to_string(n)); }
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
  device_ = row(1, "Device", QStringLiteral("Gerät:"));
  system_ = row(2, "System", QStringLiteral("System:"));
  sysop_ = row(3, "Sysop", QStringLiteral("Sysop:"));
  mailer_ = row(4, "Mailer", QStringLiteral("Mailer:"));
  rx_ = AddTransfer(grid, 5, "Receive", QStringLiteral("Empfang:"));
  tx_ = AddTransfer(grid, 7, "Send", QStringLiteral("Senden:"));
  grid->setColumnStretch(1, 1);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("Log"));
  log_->setReadOnly(true);
  log_->setFont(QFont(QStringLiteral("Monospace")));
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  hangUp_ = new QPushButton(QStringLiteral("Auflegen"), this);
  hangUp_->setObjectName(QStringLiteral("HangUpBtn"));
  hangUp_->setEnabled(false);
  connect(hangUp_, &QPushButton::clicked, this, &TMailerWindow::HangUp);
  auto* close = new QPushButton(QStringLiteral("Schliessen"), this);
  close->setObjectName(QStringLiteral("CloseBtn"));
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(hangUp_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(log_, 1);
  layout->addLayout(buttons);
  resize(640, 480);

  auto* lang = new TsmlFormLangRes(this, "TMailerForm");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("Status"), QStringLiteral("Device"),      QStringLiteral("System"),
                          QStringLiteral("Sysop"),  QStringLiteral("Mailer"),      QStringLiteral("Log"),
                          QStringLiteral("ReceiveFile"), QStringLiteral("ReceiveNumbers"), QStringLiteral("SendFile"),
                          QStringLiteral("SendNumbers")};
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
  if (!running_) status_->setText(Msg("MSG_Ready"));
}

bool TMailerWindow::Poll(TMailerSetup setup, TCallOptions options, TPollTarget target) {
  show();
  raise();
  if (running_) return false;
  if (session_.joinable()) session_.join();
  running_ = true;
  target_ = target;
  log_->clear();
  for (QLabel* label : {system_, sysop_, mailer_}) label->setText(QStringLiteral("?"));
  for (const TTransferView& view : {rx_, tx_}) {
    view.File->clear();
    view.Numbers->clear();
    view.Bar->setValue(0);
  }
  rxRate_ = txRate_ = TSessionRate(clock_.Now());
  device_->setText(QStringLiteral("TCP/IP"));
  status_->setText(Msg("MSG_Running", {Utf8ToUtf16(target.SystemName), Utf8ToUtf16(AddrToStr(target.Address))}));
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

void TMailerWindow::Finished(TPollOutcome outcome, std::vector<std::u16string> lines) {
  if (session_.joinable()) session_.join();
  running_ = false;
  outcome_ = std::move(outcome);
  lines_ = std::move(lines);
  hangUp_->setEnabled(false);
  status_->setText(Msg("MSG_Ready"));
  emit SessionFinished();
}

void TMailerWindow::LogLine(const std::u16string& line) {
  updater_->AddMemoLine(log_, QString::fromStdU16String(line));
}

void TMailerWindow::RemoteInfo(const std::string& system, const std::string& sysop, const std::string& mailer) {
  updater_->UpdateLabel(system_, QString::fromStdString(system));
  updater_->UpdateLabel(sysop_, QString::fromStdString(sysop));
  updater_->UpdateLabel(mailer_, QString::fromStdString(mailer));
}

void TMailerWindow::Progress(bool receiving, const TQLProgress& p) {
  const TTransferView& view = receiving ? rx_ : tx_;
  const TTransferFigures figures = (receiving ? rxRate_ : txRate_).Add(p, clock_.Now());
  const std::u16string left = figures.Left ? Utf8ToUtf16(MailerDuration(*figures.Left)) : u"?";
  updater_->UpdateLabel(view.File, QString::fromStdString(p.FileName));
  updater_->UpdateLabel(view.Numbers, Msg("MSG_Transfer", {Number(p.CurrentPosition), Number(p.FileSize),
                                                           Number(figures.Rate), left}));
  updater_->UpdateProgressBar(view.Bar, -1, p.FileSize > 0 ? static_cast<int>(p.CurrentPosition * 100 / p.FileSize) : 0,
                              -1);
}
