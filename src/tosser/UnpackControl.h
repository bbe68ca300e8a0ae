#pragma once
// Errors of an unpacking and the limits it runs under. An unpacking stops
// between two steps (archive entries, data blocks, waits for a program) when
// its stop token is triggered or its deadline has passed, and as soon as
// what it unpacked exceeds its output budget.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"

// The unpacking text `key` in the current language (UTF-8), each "%s" or
// "%d" filled with the next argument.
std::string UnpackText(std::string_view key, const std::vector<std::u16string>& args = {});

// The archive could not be unpacked; the text says why.
class EUnpackError : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// The unpacking was stopped from outside (the toss was aborted).
class EUnpackAborted : public EUnpackError {
public:
  EUnpackAborted() : EUnpackError(UnpackText("MSG_Aborted")) {}
};

// The archive unpacks to more than its output budget allows; what was
// unpacked is removed.
class EUnpackTooBig : public EUnpackError {
public:
  explicit EUnpackTooBig(uint64_t budget);
};

// How much one archive may unpack to: at most MaxTotalBytes, and at most
// MaxRatio times its own size once the output passes RatioFreeBytes. Mail
// bundles unpack to a few times their size (text compresses about 4:1, very
// repetitive mail perhaps 20:1), so the defaults refuse only archive bombs
// and damage, never real mail.
struct TUnpackLimits {
  uint64_t MaxTotalBytes = uint64_t{1} << 30;
  uint64_t MaxRatio = 100;
  uint64_t RatioFreeBytes = uint64_t{64} << 20;

  // The bytes an archive of `archiveSize` bytes may unpack to.
  uint64_t OutputBudget(uint64_t archiveSize) const {
    constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();
    const uint64_t byRatio = MaxRatio != 0 && archiveSize > unlimited / MaxRatio ? unlimited : archiveSize * MaxRatio;
    return std::min(MaxTotalBytes, std::max(RatioFreeBytes, byRatio));
  }
};

struct TUnpackControl {
  std::stop_token Stop;
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
  uint64_t OutputBudget = std::numeric_limits<uint64_t>::max();

  // Throws EUnpackTooBig when `unpackedBytes` exceed the output budget.
  void CheckOutput(uint64_t unpackedBytes) const {
    if (unpackedBytes > OutputBudget)
      throw EUnpackTooBig(OutputBudget);
  }

  // Throws EUnpackAborted after a stop request, EUnpackError after the deadline.
  void Check() const {
    if (Stop.stop_requested())
      throw EUnpackAborted();
    if (std::chrono::steady_clock::now() >= Deadline)
      throw EUnpackError(UnpackText("MSG_TimeLimit"));
  }
};
