#include "ui/msgbase/AreaRunWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/ByteSizeText.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadCalls.h"

namespace {
const TMsgText MaintainTexts[] = {
    {"Caption", u"Die Messagebase wird aufgeräumt ..."},
    {"MSG_Skipping", u"Überspringe Area %s ..."},
    {"MSG_Locking", u"Erwarte Zugriff auf %s ..."},
    {"MSG_Working", u"Räume Area %s auf ..."},
    {"MSG_Finished", u"%s wurde aufgeräumt"},
    {"MSG_Busy", u"%s wird gerade benutzt und wurde übersprungen"},
    {"MSG_Failed", u"%s konnte nicht bearbeitet werden"},
    {"MSG_Aborting", u"Breche ab ..."},
    {"MSG_Aborted", u"Abgebrochen!"},
    {"MSG_Done", u"Fertig!"},
    {"MSG_Summary", u"%s Areas bearbeitet, %s Nachrichten entfernt, %s freigegeben"},
};
const TMsgText OptimiseTexts[] = {
    {"Caption", u"Die Messagebase wird optimiert ..."},
    {"MSG_Skipping", u"Überspringe %s ..."},
    {"MSG_Locking", u"Erwarte Zugriff auf %s..."},
    {"MSG_Working", u"Optimiere %s..."},
    {"MSG_Finished", u"%s wurde bearbeitet"},
    {"MSG_Busy", u"%s wird gerade benutzt und wurde übersprungen"},
    {"MSG_Failed", u"%s konnte nicht bearbeitet werden"},
    {"MSG_Aborting", u"Breche ab ..."},
    {"MSG_Aborted", u"Abgebrochen!"},
    {"MSG_Done", u"Fertig!"},
    {"MSG_Summary", u"%s Areas bearbeitet, %s Nachrichten entfernt, %s freigegeben"},
};
const TsmlMsgLangRes MaintainMessages("TMaintainWindow", MaintainTexts);
const TsmlMsgLangRes OptimiseMessages("TOptimizeWindow", OptimiseTexts);

QPointer<TAreaRunWindow>& Slot(TAreaRunWindow::TKind kind) {
  static QPointer<TAreaRunWindow> maintenance, optimisation;
  return kind == TAreaRunWindow::TKind::Maintenance ? maintenance : optimisation;
}

void Front(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}
}  // namespace

TAreaRunWindow* TAreaRunWindow::StartMaintenance(std::vector<TArea*> areas, QWidget* owner, TStarter starter) {
  if (TAreaRunWindow* running = Current(TKind::Maintenance)) {
    Front(running);
    return running;
  }
  auto* window = new TAreaRunWindow(TKind::Maintenance, std::move(areas), owner, starter);
  Front(window);
  window->Start();
  return window;
}

TAreaRunWindow* TAreaRunWindow::StartOptimisation(std::vector<TArea*> areas, bool maintainAfterwards, bool shown,
                                                  QWidget* owner, TStarter starter) {
  TAreaRunWindow* window = Current(TKind::Optimisation);
  if (!window) {
    window = new TAreaRunWindow(TKind::Optimisation, std::move(areas), owner, starter);
    window->Start();
  }
  window->maintainAfterwards_ = window->maintainAfterwards_ || maintainAfterwards;
  if (shown) Front(window);
  return window;
}

TAreaRunWindow* TAreaRunWindow::Current(TKind kind) { return Slot(kind).data(); }

bool TAreaRunWindow::AnyRunning() { return Current(TKind::Maintenance) || Current(TKind::Optimisation); }

void TAreaRunWindow::StopAll() {
  for (TKind kind : {TKind::Optimisation, TKind::Maintenance})
    if (TAreaRunWindow* window = Current(kind)) window->Stop();
}

TAreaRunWindow::TAreaRunWindow(TKind kind, std::vector<TArea*> areas, QWidget* owner, TStarter starter)
    : QDialog(owner), kind_(kind), areas_(std::move(areas)), starter_(starter), calls_(new TThreadCalls(this)) {
  Slot(kind) = this;
  setObjectName(kind == TKind::Maintenance ? QStringLiteral("MaintainWindow") : QStringLiteral("OptimizeWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  if (kind == TKind::Optimisation) setWindowFlag(Qt::WindowStaysOnTopHint);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  summary_->hide();
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setRange(0, static_cast<int>(areas_.size()));
  progress_->setValue(0);
  abort_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  abort_->setObjectName(QStringLiteral("AbortBtn"));
  connect(abort_, &QPushButton::clicked, this, &TAreaRunWindow::Stop);
  close_ = new QPushButton(QStringLiteral("Schließen"), this);
  close_->setObjectName(QStringLiteral("CloseBtn"));
  close_->hide();
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abort_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(summary_);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  resize(420, 120);

  auto* lang = new TsmlFormLangRes(this, kind == TKind::Maintenance ? "TMaintainWindow" : "TOptimizeWindow");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("Status"), QStringLiteral("Summary")};
  lang->Retranslate = [this] { setWindowTitle(Text("Caption")); };
  lang->Apply();
}

TAreaRunWindow::~TAreaRunWindow() {
  stop_.request_stop();
  if (worker_.joinable()) worker_.join();
}

QString TAreaRunWindow::Text(std::string_view key, const TArea* area) const {
  std::vector<std::u16string> args;
  if (area) args.push_back(TAreaList::ListName(area->Name()));
  return Text(key, args);
}

QString TAreaRunWindow::Text(std::string_view key, const std::vector<std::u16string>& args) const {
  const TsmlMsgLangRes& messages = kind_ == TKind::Maintenance ? MaintainMessages : OptimiseMessages;
  return QString::fromStdU16String(messages.Format(key, args));
}

QString TAreaRunWindow::StatusText() const { return status_->text(); }

QString TAreaRunWindow::SummaryText() const { return summary_->text(); }

void TAreaRunWindow::Start() {
  TAreaRunWork work;
  work.Maintain = kind_ == TKind::Maintenance;
  work.Compact = kind_ == TKind::Optimisation;
  worker_ = std::jthread([this, work, stop = stop_.get_token()] {
    TAreaRunEnd end = TAreaRunEnd::Stopped;
    try {
      end = RunOverAreas(areas_, work, stop, [this](const TAreaStep& step) {
        calls_->Post([this, step] { Step(step); });
      });
    } catch (...) {
      LogError("Area run: " + CurrentExceptionText());
    }
    calls_->Post([this, end] { Ended(end); });
  });
}

void TAreaRunWindow::Step(const TAreaStep& step) {
  static constexpr std::pair<TAreaStepKind, std::string_view> Keys[] = {
      {TAreaStepKind::Skipped, "MSG_Skipping"}, {TAreaStepKind::Locking, "MSG_Locking"},
      {TAreaStepKind::Working, "MSG_Working"},  {TAreaStepKind::Done, "MSG_Finished"},
      {TAreaStepKind::Busy, "MSG_Busy"},        {TAreaStepKind::Failed, "MSG_Failed"}};
  for (const auto& [kind, key] : Keys)
    if (kind == step.Kind && !stop_.stop_requested()) status_->setText(Text(key, step.Area));
  const bool last = step.Kind != TAreaStepKind::Locking && step.Kind != TAreaStepKind::Working;
  if (last) progress_->setValue(step.Position + 1);
  if (step.Kind != TAreaStepKind::Done) return;
  ++tally_.Areas;
  tally_.Removed += step.Removed;
  if (step.BytesBefore > step.BytesAfter) tally_.BytesFreed += static_cast<long long>(step.BytesBefore - step.BytesAfter);
  emit AreaDone(step.Area);
}

void TAreaRunWindow::Ended(TAreaRunEnd end) {
  worker_.join();
  ended_ = true;
  status_->setText(Text(end == TAreaRunEnd::Stopped ? "MSG_Aborted" : "MSG_Done"));
  summary_->setText(Text("MSG_Summary", {NumberText(tally_.Areas), NumberText(tally_.Removed),
                                         ByteSizeText(tally_.BytesFreed).toStdU16String()}));
  summary_->show();
  abort_->hide();
  close_->show();
  close_->setDefault(true);
  close_->setFocus();
  if (kind_ == TKind::Optimisation && maintainAfterwards_ && end == TAreaRunEnd::Finished)
    StartMaintenance(areas_, parentWidget(), starter_);
  // Only a running window is the current one, so that a following run is
  // not taken for this one and the program's end does not wait for it.
  if (Slot(kind_) == this) Slot(kind_) = nullptr;
  if (closeAsked_)
    close();
  else if (starter_ == TStarter::Program)
    QTimer::singleShot(1000, this, &QWidget::close);
}

void TAreaRunWindow::Stop() {
  if (ended_) return;
  abort_->setEnabled(false);
  status_->setText(Text("MSG_Aborting"));
  stop_.request_stop();
}

void TAreaRunWindow::closeEvent(QCloseEvent* event) {
  // Not QDialog's own close, which goes through reject() and would refuse
  // the close it is asked for.
  if (ended_) {
    event->accept();
    return;
  }
  // The run ends before the next area; its end closes the window.
  closeAsked_ = true;
  Stop();
  event->ignore();
}

void TAreaRunWindow::reject() {
  if (ended_)
    close();
  else
    Stop();
}
