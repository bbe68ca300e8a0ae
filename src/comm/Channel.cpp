/*
 * A mutex-guarded deque with one condition variable for both sides. Every change that can unblock
 * someone (a put, a take, Clear or Close) notifies all waiters after the lock is released, and
 * each wait re-checks its own predicate. Get hands out held chunks before it reports Closed.
 */
#include "comm/Channel.h"

void TQLChannel::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
}

void TQLChannel::Close() {
  {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  changed_.notify_all();
}

void TQLChannel::Clear() {
  {
    std::lock_guard lock(mutex_);
    packets_.clear();
  }
  changed_.notify_all();
}

bool TQLChannel::IsEmpty() const {
  std::lock_guard lock(mutex_);
  return packets_.empty();
}

bool TQLChannel::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool TQLChannel::PutPacket(std::string packet, bool wait, std::stop_token stop) {
  {
    std::unique_lock lock(mutex_);
    // Closed counts as ready so that a waiting producer wakes on Close; the check after the wait
    // then refuses the chunk.
    auto ready = [&] { return !open_ || packets_.size() < capacity_; };
    if (!ready() && wait) changed_.wait(lock, stop, ready);
    if (!open_ || packets_.size() >= capacity_) return false;
    packets_.push_back(std::move(packet));
  }
  changed_.notify_all();
  return true;
}

bool TQLChannel::WaitForRoom(std::stop_token stop, TQLTime until) {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, stop, until, [&] { return !open_ || packets_.size() < capacity_; }) && open_;
}

TQLChannel::TGet TQLChannel::Get(std::string& chunk, std::stop_token stop, std::optional<TQLTime> deadline) {
  {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !open_ || !packets_.empty(); };
    if (deadline) {
      changed_.wait_until(lock, stop, *deadline, ready);
    } else {
      changed_.wait(lock, stop, ready);
    }
    if (packets_.empty()) {
      if (!open_) return TGet::Closed;
      // Empty and still open: the wait ended on the stop request or on the deadline.
      return stop.stop_requested() ? TGet::Stopped : TGet::TimedOut;
    }
    chunk = std::move(packets_.front());
    packets_.pop_front();
  }
  changed_.notify_all();
  return TGet::Data;
}
