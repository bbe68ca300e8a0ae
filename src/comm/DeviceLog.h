#pragma once
// The device log: English lines "<milliseconds> <text>" appended to a
// file while logging is on, with hex dumps of the bytes sent and received
// (at most 256 bytes a chunk). And the library's debug trace, one file for
// the process. Marked secrets are masked in both. Thread-safe.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

class TQLDeviceLog {
public:
  static constexpr size_t DumpLimit = 256;

  TQLDeviceLog() = default;
  ~TQLDeviceLog();
  TQLDeviceLog(const TQLDeviceLog&) = delete;
  TQLDeviceLog& operator=(const TQLDeviceLog&) = delete;

  // Where the log goes when logging is switched on next.
  void SetLogFile(std::filesystem::path file);
  // On: opens the file for appending (creating it); a file that cannot be
  // opened leaves logging off, silently. Off: closes it.
  void SetLogging(bool on);
  bool Logging() const;

  void Log(std::string_view text);
  void Dump(std::string_view bytes);

private:
  void WriteLine(std::string_view text);

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::FILE* out_ = nullptr;
};

// The "DUMP " lines of `bytes` as the device log writes them, unmasked.
std::string DumpLines(std::string_view bytes);

// The debug trace: lines "dd.mm.yy hh:mm.ss <thread> <text>" appended to
// `file` (none: the trace is off, as it starts). <thread> is MAINTHRD for
// the process's main thread, else the thread's id in 8 hex digits.
void SetDebugLogFile(std::filesystem::path file);
void DebugLog(std::string_view text);
