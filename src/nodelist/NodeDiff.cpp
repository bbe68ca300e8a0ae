#include "nodelist/NodeDiff.h"

#include <optional>

#include "nodelist/ListCrc.h"
#include "nodelist/ListInput.h"
#include "nodelist/ListLines.h"

namespace {
// The count of a command line ("A12"); false when it is not a decimal
// number or absurdly large.
bool CommandCount(std::string_view line, size_t& count) {
  std::string_view digits = WithoutLineEnd(line).substr(1);
  if (digits.empty() || digits.size() > 9) return false;
  count = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

// The old list read line by line: its first line kept, the check value of
// everything after it computed on the way, a final EOF character left out.
template <class TLines>
class TOldList {
public:
  explicit TOldList(TLines& lines) : lines_(lines) {
    std::string_view first;
    if (lines_.Next(first) && HasLineEnd(first)) header_ = std::string(first);
  }
  // Empty when the list has no first line ending with LF.
  const std::string& Header() const { return header_; }

  // The lines from the first one on, as the commands count them.
  bool Next(std::string_view& line) {
    if (!headerGiven_) {
      headerGiven_ = true;
      line = header_;
      return !header_.empty();
    }
    if (header_.empty() || !lines_.Next(line)) return false;
    // Only the last line can lack its LF, and only there the EOF ends the text.
    if (!HasLineEnd(line) && line.back() == ListEofChar) line.remove_suffix(1);
    crc_ = ListCrc16(line, crc_);
    return !line.empty();
  }
  // Reads the rest; true when the check value matches.
  bool CheckValueOk() {
    for (std::string_view line; Next(line);) {
    }
    const std::optional<uint16_t> expected = ListHeaderCheckValue(WithoutLineEnd(header_));
    return expected && *expected == crc_;
  }

private:
  TLines& lines_;
  std::string header_;
  bool headerGiven_ = false;
  uint16_t crc_ = 0;
};

// The new list as it is written: its size limited, its check value
// computed, handed on in blocks rather than lines.
class TNewList {
public:
  TNewList(uint64_t maxBytes, const TDiffWrite& write) : maxBytes_(maxBytes), write_(write) {}

  // False when the list grows beyond its limit.
  bool Append(std::string_view bytes) {
    tooLarge_ = tooLarge_ || bytes.size() > maxBytes_ - written_;
    if (tooLarge_) return false;
    written_ += bytes.size();
    block_.append(bytes);
    if (block_.size() >= BlockSize) Flush();
    if (inHeader_) {
      const size_t lf = bytes.find('\n');
      header_.append(bytes.substr(0, lf));
      if (lf == std::string_view::npos) return true;
      inHeader_ = false;
      bytes.remove_prefix(lf + 1);
    }
    crc_ = ListCrc16(bytes, crc_);
    return true;
  }
  // Ends the list with its EOF character.
  void Finish() {
    block_ += ListEofChar;
    Flush();
  }
  bool TooLarge() const { return tooLarge_; }
  bool CheckValueOk() const {
    const std::optional<uint16_t> expected = ListHeaderCheckValue(header_);
    return !inHeader_ && expected && *expected == crc_;
  }

private:
  static constexpr size_t BlockSize = 256 * 1024;
  void Flush() {
    write_(block_);
    block_.clear();
  }

  uint64_t maxBytes_, written_ = 0;
  const TDiffWrite& write_;
  std::string block_;
  std::string header_;
  bool inHeader_ = true, tooLarge_ = false;
  uint16_t crc_ = 0;
};

template <class TSource>
bool CopyLines(TSource& source, size_t count, TNewList* out) {
  std::string_view line;
  for (size_t i = 0; i < count; ++i) {
    if (!source.Next(line)) return false;
    if (out && !out->Append(line)) return false;
  }
  return true;
}

// Runs the commands. A failure names the first of: an input beyond its
// limit, the old list's check value (only known at its end), the fault found.
template <class TLines>
TDiffStatus Apply(TLines& oldLines, TLines& commands, uint64_t maxBytes, const TDiffWrite& write,
                  const std::function<bool()>& inputTooLarge) {
  TOldList<TLines> old(oldLines);
  TNewList out(maxBytes, write);
  auto fail = [&](TDiffStatus status) {
    if (inputTooLarge()) return TDiffStatus::TooLarge;
    if (!old.CheckValueOk()) return inputTooLarge() ? TDiffStatus::TooLarge : TDiffStatus::OldListCheckFailed;
    return out.TooLarge() ? TDiffStatus::TooLarge : status;
  };
  std::string_view line;
  if (old.Header().empty() || !commands.Next(line) || WithoutLineEnd(line) != WithoutLineEnd(old.Header()))
    return fail(TDiffStatus::HeaderMismatch);
  while (commands.Next(line)) {
    const char command = line.front();
    if (command != 'A' && command != 'C' && command != 'D') continue;
    size_t count = 0;
    const bool ok = CommandCount(line, count) && (command == 'A'   ? CopyLines(commands, count, &out)
                                                  : command == 'C' ? CopyLines(old, count, &out)
                                                                   : CopyLines(old, count, nullptr));
    if (!ok) return fail(TDiffStatus::BadStructure);
  }
  const TDiffStatus checked = fail(TDiffStatus::Ok);
  if (checked != TDiffStatus::Ok) return checked;
  if (!out.CheckValueOk()) return TDiffStatus::NewListCheckFailed;
  out.Finish();
  return TDiffStatus::Ok;
}
}  // namespace

TDiffStatus ApplyNodeDiff(TFileLines& oldList, TFileLines& diff, uint64_t maxBytes, const TDiffWrite& write) {
  const TDiffStatus status =
      Apply(oldList, diff, maxBytes, write, [&] { return oldList.TooLarge() || diff.TooLarge(); });
  return oldList.Failed() || diff.Failed() ? TDiffStatus::Unreadable : status;
}

TDiffResult ApplyNodeDiff(std::string_view oldList, std::string_view diff, uint64_t maxBytes) {
  TDiffResult result;
  TListLines old(oldList), commands(diff);
  result.Status = Apply(old, commands, maxBytes, [&](std::string_view bytes) { result.NewList.append(bytes); },
                        [] { return false; });
  if (result.Status != TDiffStatus::Ok) result.NewList.clear();
  return result;
}
