#pragma once
// Drives a protocol core as a remote's line would: `prefix` at once, then
// the fuzz input in chunks, each chunk's first byte giving its length and
// its second the seconds that pass before it.
// Deadlines are ticked as they fall due and must move ahead of the time
// given; the line closes at the end and the core must then be finished.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comm/Protocol.h"

inline void FuzzCheck(bool condition) {
  if (!condition) std::abort();
}

inline void DriveCore(TQLProtocolCore& core, std::string_view input, std::string_view prefix = {}) {
  TQLTime now{};
  core.Start(now);
  if (!prefix.empty()) core.Receive(prefix, now);
  core.TakeOutput();
  while (!input.empty() && !core.Finished()) {
    const size_t length = std::min<size_t>(input.size(), static_cast<uint8_t>(input[0]) + 1);
    const auto wait = std::chrono::seconds(input.size() > 1 ? static_cast<uint8_t>(input[1]) % 32 : 0);
    const TQLTime until = now + wait;
    for (auto deadline = core.Deadline(); deadline && *deadline <= until && !core.Finished();
         deadline = core.Deadline()) {
      now = std::max(now, *deadline);
      core.Tick(now);
      FuzzCheck(!core.Deadline() || *core.Deadline() > now);
      core.TakeOutput();
    }
    now = until;
    core.Receive(input.substr(0, length), now);
    core.TakeOutput();
    input.remove_prefix(length);
  }
  core.Closed(now);
  core.TakeOutput();
  FuzzCheck(core.Finished());
}
