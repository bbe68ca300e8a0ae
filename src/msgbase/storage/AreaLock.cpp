#include "msgbase/storage/AreaLock.h"

#include <condition_variable>
#include <mutex>

namespace {
std::mutex& LockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::condition_variable_any& LockReleased() {
  static std::condition_variable_any released;
  return released;
}
}  // namespace

bool TAreaLock::TryLockLocked(bool exclusive) {
  if (holders_ == 0) {
    exclusive_ = exclusive;
    holders_ = 1;
    return true;
  }
  if (!exclusive && !exclusive_) {
    ++holders_;
    return true;
  }
  return false;
}

bool TAreaLock::TryLock(bool exclusive) {
  std::lock_guard lock(LockMutex());
  return TryLockLocked(exclusive);
}

// Counts a waiting writer while it waits (under the program-wide mutex);
// when it gives up, the readers that let it go first are woken.
class TAreaLock::TWaitingWriter {
public:
  TWaitingWriter(TAreaLock& lock, bool exclusive) : lock_(lock), counted_(exclusive) {
    if (counted_) ++lock_.waitingWriters_;
  }
  ~TWaitingWriter() {
    if (!counted_) return;
    --lock_.waitingWriters_;
    LockReleased().notify_all();
  }
  TWaitingWriter(const TWaitingWriter&) = delete;
  TWaitingWriter& operator=(const TWaitingWriter&) = delete;

private:
  TAreaLock& lock_;
  const bool counted_;
};

void TAreaLock::LockWait(bool exclusive) {
  std::unique_lock lock(LockMutex());
  if (TryLockLocked(exclusive)) return;
  TWaitingWriter waiting(*this, exclusive);
  LockReleased().wait(lock, [&] { return TryLockLocked(exclusive); });
}

bool TAreaLock::LockWait(bool exclusive, std::stop_token stop, std::chrono::milliseconds timeout) {
  std::unique_lock lock(LockMutex());
  if (TryLockLocked(exclusive)) return true;
  TWaitingWriter waiting(*this, exclusive);
  auto predicate = [&] { return TryLockLocked(exclusive); };
  if (timeout == std::chrono::milliseconds::max()) return LockReleased().wait(lock, stop, predicate);
  return LockReleased().wait_for(lock, stop, timeout, predicate);
}

bool TAreaLock::LockWaitSharedAfterWriters(std::stop_token stop, std::chrono::milliseconds timeout) {
  std::unique_lock lock(LockMutex());
  return LockReleased().wait_for(lock, stop, timeout, [&] { return waitingWriters_ == 0 && TryLockLocked(false); });
}

void TAreaLock::Unlock() {
  {
    std::lock_guard lock(LockMutex());
    if (holders_ == 0) throw EAreaLock("Unlock of an area that is not locked");
    if (--holders_ == 0) exclusive_ = false;
  }
  LockReleased().notify_all();
}

bool TAreaLock::IsLocked() const {
  std::lock_guard lock(LockMutex());
  return holders_ > 0;
}

bool TAreaLock::IsExclusive() const {
  std::lock_guard lock(LockMutex());
  return holders_ > 0 && exclusive_;
}

int TAreaLock::Holders() const {
  std::lock_guard lock(LockMutex());
  return holders_;
}
