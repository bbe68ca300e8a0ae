#include "ui/common/ThreadCalls.h"

#include <QThread>

void TThreadCalls::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
  }
  QMetaObject::invokeMethod(this, "RunQueued", Qt::QueuedConnection);
}

void TThreadCalls::Run(const std::function<void()>& call) {
  if (QThread::currentThread() == thread()) return call();
  bool done = false;
  Post([this, &call, &done] {
    call();
    std::lock_guard lock(mutex_);
    done = true;
    ran_.notify_all();
  });
  std::unique_lock lock(mutex_);
  ran_.wait(lock, [&] { return done; });
}

void TThreadCalls::RunQueued() {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    call();
  }
}
