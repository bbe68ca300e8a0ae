#include "ui/nodelist/ListProcessingWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/DateFormat.h"
#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "tosser/InboundLock.h"
#include "ui/common/FormLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Idle", u"Bereit"},
    {"MSG_Waiting", u"Warte auf das Ende des Imports ..."},
    {"MSG_Working", u"Die Listen werden verarbeitet ..."},
    {"MSG_Aborting", u"Breche ab ..."},
    {"MSG_Aborted", u"Abgebrochen!"},
    {"MSG_Done", u"Fertig!"},
    {"MSG_Failed", u"Die Verarbeitung ist gescheitert: %s"},
};
const TsmlMsgLangRes Messages("TProcWin", Texts);

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

constexpr int AutomaticInterval = 10000;  // ms between two looks for new lists
}  // namespace

TProcWin::TProcWin(TSetup setup, QWidget* parent) : QWidget(parent, Qt::Window), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("ProcWin"));
  setWindowTitle(QStringLiteral("Nodelistenverarbeitung"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  report_ = new QListWidget(this);
  report_->setObjectName(QStringLiteral("Report"));
  abort_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  abort_->setObjectName(QStringLiteral("AbortBtn"));
  close_ = new QPushButton(QStringLiteral("Schließen"), this);
  close_->setObjectName(QStringLiteral("CloseBtn"));
  abort_->hide();
  connect(abort_, &QPushButton::clicked, this, &TProcWin::Stop);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abort_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(report_, 1);
  layout->addLayout(buttons);
  resize(620, 360);

  auto* lang = new TsmlFormLangRes(this, "TProcWin");
  lang->IgnoreControls = {QStringLiteral("Status"), QStringLiteral("Report")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
}

TProcWin::~TProcWin() {
  if (timer_) timer_->stop();
  stop_.request_stop();
  // The update may wait for this thread (a REPORT area to create): serve it.
  while (!threadDone_) QApplication::processEvents(QEventLoop::AllEvents, 20);
  if (worker_.joinable()) worker_.join();
}

void TProcWin::Retranslate() {
  if (statusKey_ != nullptr) status_->setText(Q(Messages.Msg(statusKey_)));
}

void TProcWin::SetStatus(const char* key) {
  statusKey_ = key;
  Retranslate();
}

QString TProcWin::StatusText() const { return status_->text(); }

QStringList TProcWin::ReportLines() const {
  QStringList lines;
  for (int i = 0; i < report_->count(); ++i) lines << report_->item(i)->text();
  return lines;
}

void TProcWin::BeginProcessing() {
  show();
  raise();
  activateWindow();
  if (!running_) Start(true);
}

void TProcWin::StartAutomatic(TAutomatic automatic) {
  automatic_ = std::move(automatic);
  if (!timer_) {
    timer_ = new QTimer(this);
    timer_->setInterval(AutomaticInterval);
    connect(timer_, &QTimer::timeout, this, &TProcWin::Tick);
  }
  timer_->start();
  Tick();
}

void TProcWin::Tick() {
  if (running_ || !automatic_.Enabled || !automatic_.Enabled()) return;
  if (automatic_.Busy && automatic_.Busy()) return;
  Start(false);
}

void TProcWin::AddReportLine(const QString& line) {
  if (reportStale_) report_->clear();
  reportStale_ = false;
  report_->addItem(line);
  report_->scrollToBottom();
}

void TProcWin::Start(bool forced) {
  if (worker_.joinable()) worker_.join();
  reportStale_ = true;
  if (forced) report_->clear();
  running_ = true;
  threadDone_ = false;
  abort_->setEnabled(true);
  abort_->show();
  close_->hide();
  SetStatus("MSG_Working");
  stop_ = std::stop_source();
  worker_ = std::jthread([this, forced, config = setup_(), stop = stop_.get_token()] {
    try {
      std::unique_lock inbound(InboundMutex(), std::try_to_lock);
      if (!inbound.owns_lock() && forced) {
        calls_.Post([this] { SetStatus("MSG_Waiting"); });
        inbound = LockInbound(stop);
        if (inbound.owns_lock()) calls_.Post([this] { SetStatus("MSG_Working"); });
      }
      // A forced update shows its lines as they come; one of the timer's
      // only when it did something, so that looks that found nothing leave
      // the last report alone.
      QStringList held;
      TListUpdateResult result;
      if (inbound.owns_lock())
        result = RunListUpdateWithReport(config, forced, *this, [this, forced, &held](const std::u16string& text) {
          const QString line = Q(Utf8ToUtf16(ReportLinePrefix(LocalNow())) + text);
          if (forced)
            calls_.Post([this, line] { AddReportLine(line); });
          else
            held << line;
        }, stop);
      if (result.Unpacked || result.Compiled)
        calls_.Post([this, held] {
          for (const QString& line : held) AddReportLine(line);
        });
    } catch (...) {
      const std::string what = CurrentExceptionText();
      LogError("Nodelist processing: " + what);
      calls_.Post([this, what] { AddReportLine(Q(Messages.Format("MSG_Failed", {Utf8ToUtf16(what)}))); });
    }
    const bool stopped = stop.stop_requested();
    calls_.Post([this, stopped] { Ended(stopped); });
    threadDone_ = true;
  });
}

void TProcWin::Ended(bool stopped) {
  if (worker_.joinable()) worker_.join();
  running_ = false;
  abort_->hide();
  close_->show();
  if (stopped)
    SetStatus("MSG_Aborted");
  else if (statusKey_ != nullptr)
    SetStatus("MSG_Done");
  emit ProcessingFinished();
}

void TProcWin::Stop() {
  if (!running_) return;
  abort_->setEnabled(false);
  SetStatus("MSG_Aborting");
  stop_.request_stop();
}

void TProcWin::ShowInfo(const std::u16string& /*title*/, const std::u16string& text) {
  calls_.Post([this, text = Q(text)] {
    statusKey_ = nullptr;
    status_->setText(text);
    emit ListsUpdated(text);
  });
}

void TProcWin::AreaStored(TArea& area) {
  calls_.Post([this, area = &area] { emit AreaChanged(area); });
}

void TProcWin::RunOnOwnerThread(const std::function<void()>& change) { calls_.Run(change); }

void TProcWin::closeEvent(QCloseEvent* event) {
  // Closing hides the window; an update that runs goes on.
  hide();
  event->ignore();
}
