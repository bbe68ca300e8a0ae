#pragma once
// Names for new packets (and the TIC files, packets sent under a fresh name
// and working files that need one): eight hexadecimal digits from a serial
// that never hands out a value twice, across threads, processes and runs.
//
// Without a serial file the counter starts at the clock (tenths of seconds
// within the year, PacketNameCounterStart) and goes up by one for every
// name; that alone repeats across runs in one second or with the clock set
// back. So while the settings are loaded the serial is kept in a file of
// the outbound: under an advisory lock on its lock file a process reserves
// a block of values past the larger of the stored high mark, the clock and
// its own counter, writes the new high mark (atomically, synced) and only
// then hands out values from the block. Two processes never share a value,
// and a run killed at any moment never lets a later one repeat a name the
// uplink may already have, whatever the clock says.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

// The serial file in the outbound's base directory; its lock file is this
// name with ".lock" appended.
inline constexpr const char* PacketSerialFileName = "Harbinet.PacketName";

// ((((month × 32 + day) × 24 + hour) × 60 + minute) × 60 + second) × 10,
// month 1 to 12, for the local time `t`.
uint32_t PacketNameCounterStart(const std::tm& t);

class TPacketNameCounter {
public:
  // `clock` gives the local time the counter starts from.
  explicit TPacketNameCounter(std::function<std::tm()> clock);
  // From now on the serial is kept in `file` (its directory is made when
  // missing); an empty path: no longer kept. The counter goes on from
  // where it is either way.
  void KeepIn(std::filesystem::path file);
  // The next value as eight upper-case hexadecimal digits. Thread-safe.
  // With a serial file kept, throws EIoError (and gives nothing out) when
  // the file cannot be locked or written.
  std::string Next();

private:
  void Reserve();

  std::mutex mutex_;
  std::function<std::tm()> clock_;
  std::filesystem::path file_;
  bool started_ = false;
  uint64_t next_ = 0;
  uint64_t limit_ = 0;  // values below it are covered by the stored high mark
};

// The process-wide counter, going by the local clock.
TPacketNameCounter& PacketNameCounter();
// PacketNameCounter().Next().
std::string NewPacketName();

// Keeps the process-wide counter's serial in `file` while it lives (one
// at a time).
class TPacketNameSerial {
public:
  explicit TPacketNameSerial(std::filesystem::path file) { PacketNameCounter().KeepIn(std::move(file)); }
  ~TPacketNameSerial() { PacketNameCounter().KeepIn({}); }
  TPacketNameSerial(const TPacketNameSerial&) = delete;
  TPacketNameSerial& operator=(const TPacketNameSerial&) = delete;
};
