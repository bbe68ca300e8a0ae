#pragma once
// The process-wide counter of MSGID serials. A run starts it from the clock
// (seconds since 1970, so later runs start higher, across years too); once
// the message base is held, a serial file carries the last serial given out
// from run to run, and the counter goes on from the larger of that plus one
// and its own value. Every serial is in the file before the caller gets it,
// so a run killed at any moment never makes a later run hand it out again.
#include <cstdint>
#include <ctime>
#include <filesystem>

inline constexpr const char* SerialFileName = "Harbinet.Serial";

// The time-based start of a run that starts at `now`.
uint32_t TimeSerialStart(std::time_t now);
void InitSerial(uint32_t start);
// The current value; the counter then goes up by one. Thread-safe. With a
// serial file kept, throws EIoError (and gives nothing out) when the file
// cannot be written.
uint32_t NextSerial();

// Keeps the serial file `file` while it lives (one at a time): reads the last
// serial from it (a missing or unreadable file counts as none) and writes
// every serial given out into it, atomically. The caller holds the directory
// against other processes.
class TSerialFile {
public:
  explicit TSerialFile(const std::filesystem::path& file);
  ~TSerialFile();
  TSerialFile(const TSerialFile&) = delete;
  TSerialFile& operator=(const TSerialFile&) = delete;
};
