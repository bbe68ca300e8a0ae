#pragma once
// Timer triggers: 16 slots (handles 1 to 16), each firing again and again
// after an interval counted in ticks of about 54 ms, until stopped or
// removed. The ticks are counted from the times handed to Advance, read
// from the session's steady clock, so a fake clock drives them in tests.
// The fired flag of a slot stays set until it is restarted. Safe to use
// from several threads; a fire handler may change the table.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "comm/QLTime.h"

class TQLTimerTriggers {
public:
  static constexpr int Slots = 16;

  // Tick 0 is at `origin`.
  explicit TQLTimerTriggers(TQLTime origin) : origin_(origin) {}

  // Takes the lowest free slot, enabled, counting from the current tick.
  // Throws ETrigger "No empty timer trigger slot!" when all are used.
  int Add(uint32_t ticks);
  // Each throws ETrigger "Bad timer trigger handle" for a handle outside 1
  // to 16; Fired also for a free slot.
  void Remove(int handle);
  bool Fired(int handle) const;
  void Restart(int handle);
  void Stop(int handle);

  // Counts every tick up to `now` and calls `fire` with the handle of each
  // trigger that fires, in tick order and within a tick in handle order.
  void Advance(TQLTime now, const std::function<void(int handle)>& fire);
  // When the next trigger fires; none while no trigger is enabled.
  std::optional<TQLTime> Deadline() const;

private:
  struct TSlot {
    bool Used = false;
    bool Enabled = false;
    uint32_t Interval = 0;
    uint32_t Counter = 0;
    bool Fired = false;
  };
  TSlot& Slot(int handle);

  mutable std::recursive_mutex mutex_;
  const TQLTime origin_;
  uint64_t ticks_ = 0;
  std::array<TSlot, Slots> slots_;
};
