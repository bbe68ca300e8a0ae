#pragma once
// Tells a window that its worker thread has ended. The thread holds the
// guard through its run's completion callback and drops it as its very
// last act, after a run that failed too (whichever holder drops it last
// calls `ended`); a start that was refused drops it at once, which the
// window must ignore.
#include <functional>
#include <utility>

class TThreadEndGuard {
public:
  explicit TThreadEndGuard(std::function<void()> ended) : ended_(std::move(ended)) {}
  ~TThreadEndGuard() { ended_(); }
  TThreadEndGuard(const TThreadEndGuard&) = delete;
  TThreadEndGuard& operator=(const TThreadEndGuard&) = delete;

private:
  std::function<void()> ended_;
};
