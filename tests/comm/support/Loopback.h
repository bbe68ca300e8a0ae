#pragma once
// Pairs two protocol cores as if a connection joined them: what one sends
// reaches the other in chunks of random sizes (seeded, so a failure can be
// replayed). Time stands still while bytes are under way; when none are,
// the fake clock jumps to the earlier deadline of the two.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "comm/Protocol.h"
#include "comm/support/FakeClock.h"

class TLoopback {
public:
  TLoopback(TQLProtocolCore& a, TQLProtocolCore& b, TFakeClock& clock, uint32_t seed, size_t maxChunk = 1500)
      : a_(a), b_(b), clock_(clock), random_(seed), maxChunk_(maxChunk) {}

  // Runs both until both are finished (true), or until nothing moves any
  // more or `limit` of fake time has passed (false).
  bool Run(std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    TQLTime end = clock_.Now() + limit;
    a_.Start(clock_.Now());
    b_.Start(clock_.Now());
    while (!(a_.Finished() && b_.Finished())) {
      toB_ += a_.TakeOutput();
      toA_ += b_.TakeOutput();
      bool aFirst = random_() % 2 == 0;
      if (Deliver(aFirst ? toB_ : toA_, aFirst ? b_ : a_) || Deliver(aFirst ? toA_ : toB_, aFirst ? a_ : b_)) continue;
      std::optional<TQLTime> next = Earliest(a_.Deadline(), b_.Deadline());
      if (!next || *next > end) return false;
      clock_.Set(std::max(*next, clock_.Now()));
      for (TQLProtocolCore* core : {&a_, &b_}) {
        if (core->Deadline() && *core->Deadline() <= clock_.Now()) core->Tick(clock_.Now());
      }
    }
    return true;
  }
  // Bytes that moved from a to b and from b to a.
  uint64_t BytesToB() const { return movedToB_; }
  uint64_t BytesToA() const { return movedToA_; }

private:
  bool Deliver(std::string& pending, TQLProtocolCore& to) {
    if (pending.empty()) return false;
    size_t size = std::min(pending.size(), std::uniform_int_distribution<size_t>(1, maxChunk_)(random_));
    std::string chunk = pending.substr(0, size);
    pending.erase(0, size);
    (&to == &b_ ? movedToB_ : movedToA_) += size;
    if (!to.Finished()) to.Receive(chunk, clock_.Now());
    return true;
  }
  static std::optional<TQLTime> Earliest(std::optional<TQLTime> x, std::optional<TQLTime> y) {
    if (!x) return y;
    if (!y) return x;
    return std::min(*x, *y);
  }

  TQLProtocolCore& a_;
  TQLProtocolCore& b_;
  TFakeClock& clock_;
  std::mt19937 random_;
  size_t maxChunk_;
  std::string toA_, toB_;
  uint64_t movedToA_ = 0, movedToB_ = 0;
};
