#pragma once
// Applies a difference file (FTS-5000 nodediff) to the list it was made
// for, one line at a time: the old list, the difference file and the new
// list pass through once, so the memory needed is that of one line, and
// the new list is only good when the old list, the difference file and the
// new list all check out (the caller keeps it only then).
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

class TFileLines;

enum class TDiffStatus {
  Ok,
  OldListCheckFailed,  // the old list's check value does not match
  HeaderMismatch,      // the difference file's first line is not the list's
  BadStructure,        // a command without a number, or beyond the end of its text
  NewListCheckFailed,  // the result's check value does not match
  TooLarge,            // an input or the new list is larger than allowed
  Unreadable,          // reading a file failed midway
};

// Receives the new list piece by piece; it ends with the EOF character.
using TDiffWrite = std::function<void(std::string_view)>;

// Commands: "A n" copies the next n lines of the difference file, "C n" the
// next n lines of the old list, "D n" skips them; a line of other text (an
// EOF character, an empty line) is ignored. A final EOF in either input is
// allowed. The new list may have at most `maxBytes`.
TDiffStatus ApplyNodeDiff(TFileLines& oldList, TFileLines& diff, uint64_t maxBytes, const TDiffWrite& write);

struct TDiffResult {
  TDiffStatus Status = TDiffStatus::BadStructure;
  std::string NewList;  // only with Ok: the new list, ending with one EOF character
};

// The same on texts in memory.
TDiffResult ApplyNodeDiff(std::string_view oldList, std::string_view diff,
                          uint64_t maxBytes = std::numeric_limits<uint64_t>::max());
