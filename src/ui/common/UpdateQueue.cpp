#include "ui/common/UpdateQueue.h"

#include <algorithm>

#include "core/ExceptionText.h"
#include "core/Log.h"

void TQLConcurrentUpdater::Queue(TKind kind, const void* target, bool replace, std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  if (replace) {
    auto waiting = std::find_if(jobs_.rbegin(), jobs_.rend(),
                                [&](const TJob& j) { return j.Kind == kind && j.Target == target; });
    if (waiting != jobs_.rend()) {
      waiting->Run = std::move(job);
      return;
    }
  }
  jobs_.push_back({kind, target, std::move(job)});
}

void TQLConcurrentUpdater::RunQueued() {
  std::list<TJob> round;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    round.swap(jobs_);
  }
  for (TJob& job : round) {
    try {
      job.Run();
    } catch (...) {
      LogError("Window update failed: " + CurrentExceptionText());
    }
  }
}

void TQLConcurrentUpdater::Stop() {
  std::list<TJob> dropped;
  std::lock_guard lock(mutex_);
  stopped_ = true;
  dropped.swap(jobs_);
}

int TQLConcurrentUpdater::Interval() const {
  std::lock_guard lock(mutex_);
  return interval_;
}

void TQLConcurrentUpdater::SetInterval(int milliseconds) {
  std::lock_guard lock(mutex_);
  interval_ = milliseconds;
}
