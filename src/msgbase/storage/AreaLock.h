#pragma once
// The shared/exclusive lock of one area. Any number of shared holders, or one
// exclusive holder; a holder is a count, not a thread, so a lock taken on one
// thread may be released on another. All area locks share one program-wide
// mutex and one condition variable; every release wakes the waiters, so no
// release is ever lost.
#include <chrono>
#include <stop_token>

#include "core/Errors.h"

// Unlock of an area that nobody holds.
class EAreaLock : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

class TAreaLock {
public:
  TAreaLock() = default;
  TAreaLock(const TAreaLock&) = delete;
  TAreaLock& operator=(const TAreaLock&) = delete;

  // Shared on a shared lock adds a holder; on a free lock takes it in the
  // asked mode; anything else fails at once.
  bool TryLock(bool exclusive);
  // Waits until TryLock succeeds.
  void LockWait(bool exclusive);
  // Waits until TryLock succeeds (true), or until a stop is requested or the
  // timeout passes (false).
  bool LockWait(bool exclusive, std::stop_token stop, std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
  // A shared hold as LockWait gives it, but only while no writer waits for
  // the exclusive lock: every waiting writer goes first, so a long run of
  // short shared holds (a search, batch by batch) never keeps a writer out.
  bool LockWaitSharedAfterWriters(std::stop_token stop, std::chrono::milliseconds timeout);
  void Unlock();

  bool IsLocked() const;
  bool IsExclusive() const;
  int Holders() const;

private:
  class TWaitingWriter;
  bool TryLockLocked(bool exclusive);

  bool exclusive_ = false;
  int holders_ = 0;
  int waitingWriters_ = 0;  // LockWait calls waiting for the exclusive lock
};
