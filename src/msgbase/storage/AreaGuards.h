#pragma once
// Scope guards for the two paired calls of an area: TOpenArea for Open and
// Close, TAreaLockGuard for the area lock and Unlock. However the scope is
// left, by return or by exception, the guard gives back exactly what it took
// and nothing else: an area it could not open is not closed, a lock it did not
// get is not released. So an error between the two calls never leaves an area
// open or locked for the rest of the run, where a locked area would stall
// every later import and delete.
#include <chrono>
#include <mutex>
#include <stop_token>
#include <utility>

#include "msgbase/storage/Area.h"

class TOpenArea {
public:
  // Opens `area`; false when its index cannot be read (then it is not open).
  explicit TOpenArea(TArea& area) : area_(area), open_(area.Open()) {}
  ~TOpenArea() {
    if (open_) area_.Close();
  }
  TOpenArea(const TOpenArea&) = delete;
  TOpenArea& operator=(const TOpenArea&) = delete;

  explicit operator bool() const { return open_; }

private:
  TArea& area_;
  const bool open_;
};

class TAreaLockGuard {
public:
  // Waits until the lock is taken in the asked mode.
  TAreaLockGuard(TArea& area, bool exclusive) : area_(area) {
    area_.LockWait(exclusive);
    locked_ = true;
  }
  // Waits at most `deadline` for the lock; OwnsLock tells whether it came.
  TAreaLockGuard(TArea& area, bool exclusive, std::chrono::milliseconds deadline)
      : area_(area), locked_(area.LockWait(exclusive, {}, deadline)) {}
  // Waits at most `deadline` for the lock, and no longer once `stop` is requested.
  TAreaLockGuard(TArea& area, bool exclusive, std::stop_token stop, std::chrono::milliseconds deadline)
      : area_(area), locked_(area.LockWait(exclusive, std::move(stop), deadline)) {}
  // Takes the lock only when it can be had at once; OwnsLock tells.
  TAreaLockGuard(TArea& area, bool exclusive, std::try_to_lock_t) : area_(area), locked_(area.TryLock(exclusive)) {}
  ~TAreaLockGuard() {
    if (locked_) area_.Unlock();
  }
  TAreaLockGuard(const TAreaLockGuard&) = delete;
  TAreaLockGuard& operator=(const TAreaLockGuard&) = delete;

  bool OwnsLock() const { return locked_; }

private:
  TArea& area_;
  bool locked_ = false;
};
