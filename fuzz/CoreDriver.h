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
#include <optional>
#include <string>
#include <string_view>

#include "comm/Protocol.h"
#include "comm/SessionPasswords.h"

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

// An owner that hands out one file to send, FuzzOutFile.
inline const std::string FuzzOutFile = "/out/a.pkt";
template <class TEvents = TQLProtocolEvents>
class TFuzzOwner : public TEvents {
public:
  void TxFile(std::string& path, std::string& /*alias*/) override {
    if (files_++ == 0) path = FuzzOutFile;
  }

private:
  int files_ = 0;
};

// One configured link, 2:5020/1042.7 with "secret", held to CRAM-MD5.
class TFuzzPasswords : public TQLSessionPasswords {
public:
  std::optional<std::string> PasswordFor(const std::string& address) const override {
    if (address == "2:5020/1042.7") return std::string("secret");
    return std::nullopt;
  }
  bool RequiresCram(const std::string& address) const override { return address == "2:5020/1042.7"; }
};
