#pragma once
// Drives one protocol core the way a session does, from a test script and
// a fake clock: input bytes cut into chunks of chosen sizes, time moved on
// with a Tick at every deadline passed on the way, and every byte the core
// produced collected in order.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "comm/Protocol.h"
#include "comm/support/FakeClock.h"

class TScriptedFeed {
public:
  TScriptedFeed(TQLProtocolCore& core, TFakeClock& clock) : core_(core), clock_(clock) {}

  void Start() {
    core_.Start(clock_.Now());
    Collect();
  }
  // Feeds `bytes` in chunks of `sizes` (used in turn, again from the
  // first when they run out; none: one chunk).
  void Feed(std::string_view bytes, const std::vector<size_t>& sizes = {}) {
    for (size_t i = 0; !bytes.empty(); ++i) {
      size_t size = sizes.empty() ? bytes.size() : std::max<size_t>(1, sizes[i % sizes.size()]);
      core_.Receive(bytes.substr(0, size), clock_.Now());
      bytes.remove_prefix(std::min(size, bytes.size()));
      Collect();
    }
  }
  // Moves the clock on by `by`, ticking the core at each deadline reached.
  void Wait(std::chrono::milliseconds by) {
    TQLTime target = clock_.Now() + by;
    for (auto deadline = core_.Deadline(); deadline && *deadline <= target; deadline = core_.Deadline()) {
      if (*deadline > clock_.Now()) clock_.Set(*deadline);
      core_.Tick(clock_.Now());
      Collect();
    }
    clock_.Set(target);
  }
  void Close() {
    core_.Closed(clock_.Now());
    Collect();
  }
  // What the core sent since the last call.
  std::string Sent() { return std::exchange(sent_, std::string()); }

private:
  void Collect() { sent_ += core_.TakeOutput(); }

  TQLProtocolCore& core_;
  TFakeClock& clock_;
  std::string sent_;
};
