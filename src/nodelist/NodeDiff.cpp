#include "nodelist/NodeDiff.h"

#include <fcntl.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nodelist/ListCrc.h"
#include "nodelist/ListLines.h"

namespace {
std::string_view WithoutEof(std::string_view text) {
  if (!text.empty() && text.back() == ListEofChar) text.remove_suffix(1);
  return text;
}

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

// Appends `count` lines of `source` to `out`; false when it has fewer.
bool CopyLines(TListLines& source, size_t count, std::string* out) {
  std::string_view line;
  for (size_t i = 0; i < count; ++i) {
    if (!source.Next(line)) return false;
    if (out) out->append(line);
  }
  return true;
}
}  // namespace

TDiffResult ApplyNodeDiff(std::string_view oldList, std::string_view diff) {
  TDiffResult result;
  if (!ListCheckValueOk(oldList)) {
    result.Status = TDiffStatus::OldListCheckFailed;
    return result;
  }
  TListLines old(WithoutEof(oldList));
  TListLines commands(diff);
  std::string_view oldHeader, diffHeader;
  if (!commands.Next(diffHeader) || !TListLines(oldList).Next(oldHeader) ||
      WithoutLineEnd(diffHeader) != WithoutLineEnd(oldHeader)) {
    result.Status = TDiffStatus::HeaderMismatch;
    return result;
  }
  std::string out;
  out.reserve(oldList.size() + diff.size());
  std::string_view line;
  while (commands.Next(line)) {
    const char command = line.front();
    if (command != 'A' && command != 'C' && command != 'D') continue;
    size_t count = 0;
    const bool ok = CommandCount(line, count) &&
                    (command == 'A'   ? CopyLines(commands, count, &out)
                     : command == 'C' ? CopyLines(old, count, &out)
                                      : CopyLines(old, count, nullptr));
    if (!ok) return result;
  }
  out += ListEofChar;
  if (!ListCheckValueOk(out)) {
    result.Status = TDiffStatus::NewListCheckFailed;
    return result;
  }
  result.Status = TDiffStatus::Ok;
  result.NewList = std::move(out);
  return result;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}
