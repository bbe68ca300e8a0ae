/*
 * Keeps a fixed table of periodic triggers whose intervals are counted in ticks, worked out from
 * the times passed to Advance. Add, Remove, Restart and Stop edit slots by 1-based handle. Advance
 * steps the shared tick count up to the given time, marking and reporting each slot whose counter
 * reaches its interval. Deadline computes the soonest firing from the same counters. Every method
 * takes one recursive mutex, so a fire callback run inside Advance may call back into the table on
 * the same thread.
 */
#include "comm/TimerTriggers.h"

#include <algorithm>

#include "comm/QLTypes.h"

int TQLTimerTriggers::Add(uint32_t ticks) {
  std::lock_guard lock(mutex_);
  for (int handle = 1; handle <= Slots; ++handle) {
    TSlot& slot = slots_[handle - 1];
    if (slot.Used) continue;
    // A new slot starts its count at 0 and fires `ticks` ticks after the current tick; an interval
    // of 0 fires on every tick.
    slot = TSlot{true, true, ticks, 0, false};
    return handle;
  }
  throw ETrigger("No empty timer trigger slot!");
}

namespace {

void CheckHandle(int handle) {
  if (handle < 1 || handle > TQLTimerTriggers::Slots) throw ETrigger("Bad timer trigger handle");
}

}  // namespace

TQLTimerTriggers::TSlot& TQLTimerTriggers::Slot(int handle) {
  CheckHandle(handle);
  return slots_[handle - 1];
}

void TQLTimerTriggers::Remove(int handle) {
  std::lock_guard lock(mutex_);
  Slot(handle) = TSlot{};
}

bool TQLTimerTriggers::Fired(int handle) const {
  std::lock_guard lock(mutex_);
  CheckHandle(handle);
  if (!slots_[handle - 1].Used) throw ETrigger("Bad timer trigger handle");
  return slots_[handle - 1].Fired;
}

void TQLTimerTriggers::Restart(int handle) {
  std::lock_guard lock(mutex_);
  TSlot& slot = Slot(handle);
  slot.Counter = 0;
  slot.Fired = false;
  slot.Enabled = true;
}

void TQLTimerTriggers::Stop(int handle) {
  std::lock_guard lock(mutex_);
  Slot(handle).Enabled = false;
}

void TQLTimerTriggers::Advance(TQLTime now, const std::function<void(int handle)>& fire) {
  std::lock_guard lock(mutex_);
  if (now < origin_) return;
  // Partial ticks wait for a later call; 2.5 ticks past the origin counts to tick 2.
  uint64_t target = static_cast<uint64_t>((now - origin_) / QLTick);
  while (ticks_ < target) {
    // With nothing enabled, the remaining ticks are skipped in one step; the counters of disabled
    // slots never move.
    if (std::none_of(slots_.begin(), slots_.end(), [](const TSlot& s) { return s.Used && s.Enabled; })) {
      ticks_ = target;
      return;
    }
    ++ticks_;
    for (int handle = 1; handle <= Slots; ++handle) {
      TSlot& slot = slots_[handle - 1];
      if (!slot.Used || !slot.Enabled || ++slot.Counter < slot.Interval) continue;
      slot.Counter = 0;
      slot.Fired = true;
      fire(handle);
    }
  }
}

std::optional<TQLTime> TQLTimerTriggers::Deadline() const {
  std::lock_guard lock(mutex_);
  std::optional<uint64_t> next;
  for (const TSlot& slot : slots_) {
    if (!slot.Used || !slot.Enabled) continue;
    // Interval 5 with Counter 2 fires 3 ticks after ticks_; a counter already at its interval
    // counts as 1 tick away.
    uint64_t remaining = slot.Interval > slot.Counter ? slot.Interval - slot.Counter : 1;
    next = std::min(next.value_or(remaining), remaining);
  }
  if (!next) return std::nullopt;
  return origin_ + QLTick * static_cast<int64_t>(ticks_ + *next);
}
