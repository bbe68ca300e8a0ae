#include "tosser/InboundLock.h"

#include <chrono>

std::timed_mutex& InboundMutex() {
  static std::timed_mutex mutex;
  return mutex;
}

std::unique_lock<std::timed_mutex> LockInbound(std::stop_token stop) {
  // The wait is cut into short slices so a stop request ends it soon.
  constexpr std::chrono::milliseconds slice{100};
  std::unique_lock lock(InboundMutex(), std::defer_lock);
  while (!stop.stop_requested())
    if (lock.try_lock_for(slice)) break;
  return lock;
}
