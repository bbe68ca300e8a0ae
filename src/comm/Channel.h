#pragma once
// A bounded first-in first-out queue of byte chunks between a producer and
// a consumer thread. It holds at most its capacity (3 in every channel of
// the library), so a slow consumer holds back its producer instead of
// letting memory grow. Every wait also ends on Close and on the caller's
// stop request; a closed channel refuses new chunks but still hands out
// the ones it holds.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "comm/QLTime.h"

class TQLChannel {
public:
  static constexpr size_t DefaultCapacity = 3;
  enum class TGet { Data, Closed, TimedOut, Stopped };

  explicit TQLChannel(size_t capacity = DefaultCapacity) : capacity_(capacity) {}
  TQLChannel(const TQLChannel&) = delete;
  TQLChannel& operator=(const TQLChannel&) = delete;

  void Open();
  // Refuses further chunks and wakes every waiter.
  void Close();
  void Clear();
  bool IsEmpty() const;
  bool IsOpen() const;

  // Appends a copy of `bytes`, waiting while the channel is full; false
  // (and nothing queued) when it is closed or `stop` was requested first.
  bool Put(std::string_view bytes, std::stop_token stop = {}) { return PutPacket(std::string(bytes), true, stop); }
  // Appends `packet`; when full, fails at once unless `wait`.
  bool PutPacket(std::string packet, bool wait, std::stop_token stop = {});
  // Waits until the channel has room or is closed, until `until` or a
  // stop request; whether it has room.
  bool WaitForRoom(std::stop_token stop, TQLTime until);
  // Takes the oldest chunk. Waits while the channel is open and empty,
  // until `deadline` (none: no limit) or a stop request.
  TGet Get(std::string& chunk, std::stop_token stop = {}, std::optional<TQLTime> deadline = std::nullopt);

private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> packets_;
  bool open_ = true;
};
