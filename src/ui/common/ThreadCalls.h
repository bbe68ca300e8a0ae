#pragma once
// Calls from any thread that run on the thread this object lives on, in the
// order they were made. The calls themselves pass through a queue under a
// lock of this object's own, and Qt's event queue only says that there are
// some: whatever a caller did before a call is visible to the call, and for
// a waiting caller whatever the call did is visible after it returns, also
// to ThreadSanitizer, which cannot see inside Qt. Calls still queued when
// the object is destroyed are dropped, so a waiting caller must have
// returned before.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TThreadCalls : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Queues `call` and returns at once.
  void Post(std::function<void()> call);
  // Runs `call` on this object's thread and returns after it ran; at once
  // when the caller is that thread. That thread must not be waiting for
  // the caller.
  void Run(const std::function<void()>& call);

private:
  Q_INVOKABLE void RunQueued();

  std::mutex mutex_;
  std::condition_variable ran_;
  std::deque<std::function<void()>> queue_;
};
