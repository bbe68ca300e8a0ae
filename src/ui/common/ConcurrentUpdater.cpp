/*
 * Each call wraps its widget change in a job that reaches the widget through a QPointer and hands
 * the job to the queue with a kind and a replace flag. The timer, started at the queue's interval,
 * drains the queue on this object's thread. The raw widget pointer goes along only as the key for
 * replacing a waiting job.
 */
#include "ui/common/ConcurrentUpdater.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

using TKind = TQLConcurrentUpdater::TKind;

TConcurrentUpdater::TConcurrentUpdater(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] { queue_.RunQueued(); });
  timer_.start(queue_.Interval());
}

TConcurrentUpdater::~TConcurrentUpdater() { queue_.Stop(); }

void TConcurrentUpdater::SetInterval(int milliseconds) {
  queue_.SetInterval(milliseconds);
  // start restarts a running timer, so the new interval applies from now on.
  timer_.start(milliseconds);
}

template <typename W>
void TConcurrentUpdater::QueueFor(TKind kind, bool replace, W* widget, std::function<void(W*)> change) {
  queue_.Queue(kind, widget, replace, [target = QPointer<W>(widget), change = std::move(change)] {
    if (target) change(target);
  });
}

void TConcurrentUpdater::UpdateLabel(QLabel* label, const QString& text) {
  QueueFor<QLabel>(TKind::Label, true, label, [text](QLabel* l) { l->setText(text); });
}

void TConcurrentUpdater::AddMemoLine(QPlainTextEdit* memo, const QString& line) {
  QueueFor<QPlainTextEdit>(TKind::MemoLine, false, memo, [line](QPlainTextEdit* m) { m->appendPlainText(line); });
}

void TConcurrentUpdater::UpdateProgressBar(QProgressBar* bar, int minimum, int position, int maximum) {
  QueueFor<QProgressBar>(TKind::Progress, false, bar, [=](QProgressBar* b) {
    // Order matters: a position outside the old range would have no effect if it were set before
    // the new bounds.
    if (minimum != -1) b->setMinimum(minimum);
    if (maximum != -1) b->setMaximum(maximum);
    if (position != -1) b->setValue(position);
  });
}

void TConcurrentUpdater::SetVisible(QWidget* widget, bool visible) {
  QueueFor<QWidget>(TKind::Visibility, true, widget, [visible](QWidget* w) { w->setVisible(visible); });
}

void TConcurrentUpdater::Exec(std::function<void()> call) { queue_.Queue(TKind::Call, nullptr, false, std::move(call)); }
