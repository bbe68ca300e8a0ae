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

void TAreaLock::LockWait(bool exclusive) {
  std::unique_lock lock(LockMutex());
  LockReleased().wait(lock, [&] { return TryLockLocked(exclusive); });
}

bool TAreaLock::LockWait(bool exclusive, std::stop_token stop, std::chrono::milliseconds timeout) {
  std::unique_lock lock(LockMutex());
  auto predicate = [&] { return TryLockLocked(exclusive); };
  if (timeout == std::chrono::milliseconds::max()) return LockReleased().wait(lock, stop, predicate);
  return LockReleased().wait_for(lock, stop, timeout, predicate);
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
