#include "ui/main/MailWorkController.h"

#include <algorithm>

#include "mailwork/PollTargets.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/tosser/ExportWindow.h"
#include "ui/tosser/ImportWindow.h"

TMailWorkController::TMailWorkController(QWidget* window) : QObject(window) {
  importWindow_ = new TImportWindow(window);
  connect(importWindow_, &TImportWindow::AreaChanged, this, &TMailWorkController::AreaChanged);
  connect(importWindow_, &TImportWindow::ImportFinished, this, &TMailWorkController::ImportEnded);
  TrackWork(importWindow_, &TImportWindow::ImportFinished, [this] { return importWindow_->Running(); });
  exportWindow_ = new TExportWindow(window);
  connect(exportWindow_, &TExportWindow::AreaChanged, this, &TMailWorkController::AreaChanged);
  connect(exportWindow_, &TExportWindow::ExportFinished, this, &TMailWorkController::ExportEnded);
  TrackWork(exportWindow_, &TExportWindow::ExportFinished, [this] { return exportWindow_->Running(); });
  mailerWindow_ = new TMailerWindow(window);
  connect(mailerWindow_, &TMailerWindow::SessionFinished, this, &TMailWorkController::SessionEnded);
  connect(exportWindow_, &TExportWindow::ExportFinished, this, &TMailWorkController::StartPendingPoll,
          Qt::QueuedConnection);
  connect(mailerWindow_, &TMailerWindow::SessionFinished, this, &TMailWorkController::FollowSession,
          Qt::QueuedConnection);
  TrackWork(mailerWindow_, &TMailerWindow::SessionFinished, [this] { return mailerWindow_->Running(); });
}

void TMailWorkController::StartImport() {
  if (!importSetup_ || closing_) return;
  auto [config, context] = importSetup_();
  importWindow_->StartImport(std::move(config), std::move(context));
}

void TMailWorkController::StartExport() {
  if (!exportSetup_ || closing_) return;
  auto [config, context] = exportSetup_();
  exportWindow_->StartExport(std::move(config), std::move(context));
}

std::vector<TPollTarget> TMailWorkController::PollTargets() const {
  return pollSetup_ ? pollSetup_().Mailboxes : std::vector<TPollTarget>{};
}

bool TMailWorkController::CanPoll() const { return pollSetup_ && exportSetup_ && !pollSetup_().Mailboxes.empty(); }

bool TMailWorkController::PollAllowed() {
  if (!pollSetup_ || !exportSetup_ || closing_) return false;
  return !mailerWindow_->RefuseWhileRunning(qobject_cast<QWidget*>(parent()));
}

void TMailWorkController::PollMailbox(int index) {
  if (!PollAllowed()) return;
  TPollSetup poll = pollSetup_();
  if (index < 0 || index >= static_cast<int>(poll.Mailboxes.size())) return;
  TPollTarget target = poll.Mailboxes[static_cast<size_t>(index)];
  StartPoll(std::move(poll), std::move(target));
}

void TMailWorkController::PollAddress(TFidoAddr address) {
  if (!PollAllowed()) return;
  TPollSetup poll = pollSetup_();
  const auto box = std::find_if(poll.Mailboxes.begin(), poll.Mailboxes.end(),
                                [address](const TPollTarget& t) { return AddrEqual(t.Address, address); });
  std::optional<TPollTarget> target =
      box != poll.Mailboxes.end() ? std::optional(*box) : NodelistTarget(poll.NodelistIndex, address);
  if (!target) return mailerWindow_->ShowUnknownAddress(qobject_cast<QWidget*>(parent()), address);
  StartPoll(std::move(poll), std::move(*target));
}

void TMailWorkController::StartPoll(TPollSetup poll, TPollTarget target) {
  poll.Mailboxes = {std::move(target)};
  sequence_.emplace(poll.AutoImport);
  pollAfterScan_ = std::move(poll);
  StartExport();
}

void TMailWorkController::StartPendingPoll() {
  if (!pollAfterScan_ || !sequence_ || closing_) return;
  TPollSetup poll = std::move(*pollAfterScan_);
  pollAfterScan_.reset();
  if (sequence_->ScanEnded() != TMailStep::Poll) return;
  exportWindow_->hide();
  mailerWindow_->Poll(std::move(poll.Setup), poll.Options, std::move(poll.Mailboxes.front()));
}

void TMailWorkController::FollowSession() {
  if (!sequence_ || sequence_->Step() != TMailStep::Poll) return;
  const TMailStep next = sequence_->SessionEnded(mailerWindow_->LastOutcome(), true);
  sequence_.reset();
  if (next != TMailStep::Toss || closing_) return;
  // The mailer window stays: it lists the files the import now tosses.
  StartImport();
}

bool TMailWorkController::MailRunning() const { return importWindow_->Running() || exportWindow_->Running(); }

bool TMailWorkController::WorkRunning() {
  std::erase_if(work_, [](const TWork& w) { return w.Object.isNull(); });
  return std::any_of(work_.begin(), work_.end(), [](const TWork& w) { return w.Running(); });
}

void TMailWorkController::OnWorkFinished() {
  if (closing_ && !WorkRunning()) emit AllWorkEnded();
}
