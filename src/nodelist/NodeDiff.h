#pragma once
// Applies a difference file (FTS-5000 nodediff) to the list it was made
// for, entirely in memory: the result exists only when the old list, the
// difference file and the new list all check out, so a failure never
// leaves a half-made list anywhere.
#include <filesystem>
#include <string>
#include <string_view>

enum class TDiffStatus {
  Ok,
  OldListCheckFailed,  // the old list's check value does not match
  HeaderMismatch,      // the difference file's first line is not the list's
  BadStructure,        // a command without a number, or beyond the end of its text
  NewListCheckFailed,  // the result's check value does not match
};

struct TDiffResult {
  TDiffStatus Status = TDiffStatus::BadStructure;
  std::string NewList;  // only with Ok: the new list, ending with one EOF character
};

// `oldList` and `diff` as read from their files (a final EOF in either is
// allowed). Commands: "A n" copies the next n lines of the difference file,
// "C n" the next n lines of the old list, "D n" skips them; a line of other
// text (an EOF character, an empty line) is ignored.
TDiffResult ApplyNodeDiff(std::string_view oldList, std::string_view diff);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);
