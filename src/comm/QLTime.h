#pragma once
// Time in the communications library. Sessions read the time from a
// steady clock handed to them, so a fake clock drives them in tests and
// they run the same in a headless command and in the desktop program.
// Timer triggers count ticks of about 54 ms (18.2 per second).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

using TQLTime = std::chrono::steady_clock::time_point;
inline constexpr std::chrono::milliseconds QLTick{54};

// Ticks of a time-out given in seconds: seconds × 182 ÷ 10.
constexpr uint32_t SecondsToTicks(uint32_t seconds) {
  return static_cast<uint32_t>(uint64_t{seconds} * 182 / 10);
}

class TQLClock {
public:
  virtual ~TQLClock() = default;
  virtual TQLTime Now() const = 0;
};

// The process's steady clock.
const TQLClock& SteadyClock();

// Bytes per second from `startPosition` at `start` to `position` at `now`;
// 0 when no time has passed.
int64_t TransferRate(TQLTime start, TQLTime now, int64_t position, int64_t startPosition);

// A file's date as the protocols exchange it: a wall-clock time without a
// time zone. The library's pair of time functions turns it into seconds
// since 1970-01-01 00:00 and back without applying any zone.
using TQLDateTime = std::chrono::local_seconds;
int64_t DateTimeToUnix(TQLDateTime date);
TQLDateTime UnixToDateTime(int64_t seconds);

// A file's modification time as local wall-clock time, and setting it from
// one; none or false when the file cannot be read or changed.
std::optional<TQLDateTime> FileDateTime(const std::filesystem::path& path);
bool SetFileDateTime(const std::filesystem::path& path, TQLDateTime date);
