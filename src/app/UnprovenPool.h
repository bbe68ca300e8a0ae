#pragma once
// The answering side's callers that have not logged in yet, kept apart
// from the sessions: room for a number of them, larger than the sessions'.
// When a new caller comes to a full pool, one already there is dropped so
// the new one gets its chance: the oldest of the address with the most
// callers in the pool, so a flood from a few addresses pushes out its own
// callers first and a lone caller (the uplink) is dropped last. A caller
// leaves the pool when it has logged in or gone. Thread-safe.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class TUnprovenPool {
public:
  using TId = uint64_t;
  explicit TUnprovenPool(size_t capacity) : capacity_(capacity) {}

  // A caller from `address` joins; `drop` ends it when it must make room.
  // It is called here, outside the pool's lock, at most once, and never
  // for a caller that has left.
  TId Add(const std::string& address, std::function<void()> drop);
  // The caller leaves the pool; false when it was dropped before.
  bool Leave(TId id);
  size_t Size();

private:
  struct TCaller {
    std::string Address;
    std::function<void()> Drop;
  };
  // The caller to drop: the oldest of the address with the most.
  std::map<TId, TCaller>::iterator Victim();

  const size_t capacity_;
  std::mutex mutex_;
  TId next_ = 0;
  std::map<TId, TCaller> callers_;  // oldest first
  std::map<std::string, size_t> perAddress_;
};
