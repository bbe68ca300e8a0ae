#pragma once
// A file list as the file request editor shows it: a remote system's list
// of files (a text file, often hundreds of thousands of lines, in the DOS
// code page) or a message's text, held as its bytes with the start of
// every line.
//
// Lines end at CR, LF or CR LF; a last line without a line end is a line
// too, and a DOS end-of-file mark (^Z) at the very end is no text. What is
// held is bounded: a file is read up to MaxBytes and indexed up to MaxLines
// lines; a list cut by either bound, or by a failing read, keeps what it has
// and says so (Completeness).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"

class EFileListLineIndexOutOfRange : public EHarbinet {
public:
  EFileListLineIndexOutOfRange(size_t line, size_t lines);
};

enum class TListCompleteness { Whole, TooBig, ReadFailed };

class TFileList {
public:
  static constexpr uint64_t MaxBytes = uint64_t{128} << 20;
  static constexpr size_t MaxLines = size_t{4096} * 8192;
  // Characters of a line shown at most.
  static constexpr size_t MaxLineLength = 255;

  TFileList() = default;
  // Reads `file` in portions. Throws EIoError when it cannot be opened.
  static TFileList Read(const std::filesystem::path& file, uint64_t maxBytes = MaxBytes, size_t maxLines = MaxLines);
  // A text held in memory, such as a message's.
  static TFileList FromText(std::string bytes, size_t maxLines = MaxLines);

  TListCompleteness Completeness() const { return completeness_; }
  size_t Lines() const { return starts_.size(); }
  // The bytes held.
  uint64_t Size() const { return bytes_.size(); }
  // Line `n` (0-based) as shown: each tab `tabSize` blanks, other bytes
  // below 32 left out, at most MaxLineLength characters. Throws
  // EFileListLineIndexOutOfRange for a line beyond the list.
  std::string Line(size_t n, int tabSize) const;
  // The first line of `from` … `to` - 1 whose shown text contains `text`
  // (ASCII case ignored unless `matchCase`).
  std::optional<size_t> Find(std::string_view text, bool matchCase, size_t from, size_t to, int tabSize) const;

private:
  void Index(size_t maxLines);

  std::string bytes_;
  std::vector<uint32_t> starts_;
  TListCompleteness completeness_ = TListCompleteness::Whole;
};
