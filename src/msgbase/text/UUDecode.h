#pragma once
// Finding and decoding the uuencoded files in message text. A file starts
// at "begin <mode> <name>" (the mode as hexadecimal digits, as the mail
// program's log shows it); its data lines follow; it ends complete at the
// zero-length line ("`" or a blank, as classic uuencode writes it) or at
// "end". Input that runs out, or a new "begin", before that leaves the file
// incomplete.
//
// The name comes from the message, so it is only a wish: it is made safe
// (core/SafeFileName.h) and the file is created in the target directory
// under the first free numbered form of it, never replacing a file, with
// mode 0644 whatever the begin line says. The data goes to a temporary file
// there, which becomes the named file only when the file is complete; an
// incomplete file leaves nothing behind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum class TUUEvent {
  Begin,       // a begin line: Name, Mode
  OpenFailed,  // the temporary file could not be created: Reason
  Garbage,     // a data line that does not decode, or a short line that more data followed
  Done,        // the file is complete: File, Bytes
  Incomplete,  // the data ended without its end line: Bytes decoded and dropped
  WriteFailed, // writing or naming failed: Reason; the run ends
};

struct TUUReport {
  TUUEvent Event = TUUEvent::Begin;
  size_t Line = 0;  // 1-based number of the line just read
  std::string Name;
  unsigned Mode = 0;
  uint64_t Bytes = 0;
  std::filesystem::path File;
  std::string Reason;
};

// Decodes every file in `lines` (bytes, one line each without its line end)
// into `directory`. `report` hears of each step in order; `progress` is
// told the number of lines read so far. Returns the number of complete files.
size_t UUDecodeLines(const std::vector<std::string>& lines, const std::filesystem::path& directory,
                     const std::function<void(const TUUReport&)>& report,
                     const std::function<void(size_t)>& progress = {});
