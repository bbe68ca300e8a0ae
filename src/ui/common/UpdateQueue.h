#pragma once
// Requests from threads that must not touch the user interface (device
// and protocol threads) to change what a window shows. Each request is a
// job queued under a lock; the user-interface thread runs the whole queue
// in order at an interval. A job that only sets a state (a caption, a
// visibility) replaces the one of its kind for the same target still
// waiting, so a fast stream of reports costs at most one update per target
// and interval. Jobs run without the queue's lock held, so a job may queue
// another (it runs in the next round) and no thread that queues waits for
// a running job. A job that throws is logged and the round goes on: no
// exception reaches the user-interface thread's event loop.
#include <functional>
#include <list>
#include <mutex>

class TQLConcurrentUpdater {
public:
  static constexpr int DefaultIntervalMs = 500;

  // Kinds of job; a replacing job replaces one of the same kind and target.
  enum class TKind { Label, MemoLine, Progress, Visibility, Call };

  // Callable from any thread. `target` identifies the control (none for a
  // call); `replace` asks to replace the waiting job of the same kind and
  // target.
  void Queue(TKind kind, const void* target, bool replace, std::function<void()> job);
  // On the user-interface thread: runs every job queued so far, in order.
  // Does nothing once stopped.
  void RunQueued();
  // Drops every waiting job and refuses further ones.
  void Stop();

  int Interval() const;
  void SetInterval(int milliseconds);

private:
  struct TJob {
    TKind Kind;
    const void* Target;
    std::function<void()> Run;
  };

  mutable std::mutex mutex_;
  std::list<TJob> jobs_;
  bool stopped_ = false;
  int interval_ = DefaultIntervalMs;
};
