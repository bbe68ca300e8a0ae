#include "msgbase/text/UUDecode.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "core/AtomicFile.h"
#include "core/SafeFileName.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t FullLineBytes = 45;
constexpr unsigned MaxLineBytes = 64;
constexpr mode_t FileMode = 0644;

struct TBeginLine {
  unsigned Mode = 0;
  std::string Name;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view NextWord(std::string_view& s) {
  s = Trimmed(s);
  size_t end = s.find_first_of(" \t");
  std::string_view word = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view() : s.substr(end);
  return word;
}

// "begin <hex mode> <name>"; the name is the rest of the line, so names
// with blanks survive.
std::optional<TBeginLine> ParseBegin(std::string_view line) {
  if (NextWord(line) != "begin") return std::nullopt;
  std::string_view mode = NextWord(line);
  if (mode.empty() || mode.size() > 6 || mode.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
    return std::nullopt;
  TBeginLine begin{static_cast<unsigned>(std::stoul(std::string(mode), nullptr, 16)), std::string(Trimmed(line))};
  if (begin.Name.empty()) return std::nullopt;
  return begin;
}

// The end of a file's data: the zero-length line (its length character is a
// grave accent, or a blank as classic uuencode writes it) or "end".
bool IsEndLine(std::string_view line) {
  return line.front() == '`' || line.front() == ' ' || Trimmed(line) == "end";
}

unsigned Sixbits(char c) { return (static_cast<unsigned char>(c) - 32u) & 63u; }

// The bytes of one data line, or nothing when it is no valid data line.
std::optional<std::string> DecodeDataLine(std::string_view line) {
  const unsigned n = Sixbits(line.front());
  if (n < 1 || n > MaxLineBytes || static_cast<unsigned char>(line.front()) > 96) return std::nullopt;
  const size_t chars = (4 * n + 2) / 3;
  if (line.size() <= chars) return std::nullopt;
  for (size_t k = 1; k <= chars; ++k) {
    auto c = static_cast<unsigned char>(line[k]);
    if (c < 32 || c > 96) return std::nullopt;
  }
  std::string bytes;
  for (size_t k = 1; bytes.size() < n; k += 4) {
    auto at = [&](size_t j) { return k + j < line.size() ? Sixbits(line[k + j]) : 0u; };
    const unsigned a = at(0), b = at(1), c = at(2), d = at(3);
    bytes += static_cast<char>((a << 2 | b >> 4) & 0xFF);
    bytes += static_cast<char>((b << 4 | c >> 2) & 0xFF);
    bytes += static_cast<char>((c << 6 | d) & 0xFF);
  }
  bytes.resize(n);
  return bytes;
}

// One decoded file under its temporary name; removed unless Finish named it.
class TUUOutput {
public:
  explicit TUUOutput(const fs::path& directory) : directory_(directory) {
    std::string pattern = (directory / ".uudecode-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw EIoError("create", pattern, errno);
    temp_ = pattern;
    if (::fchmod(fd_, FileMode) != 0) throw EIoError("set the mode of", temp_, errno);
  }
  ~TUUOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  TUUOutput(const TUUOutput&) = delete;
  TUUOutput& operator=(const TUUOutput&) = delete;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EIoError("write", temp_, errno);
      bytes.remove_prefix(static_cast<size_t>(n));
      written_ += static_cast<uint64_t>(n);
    }
  }
  uint64_t Written() const { return written_; }

  // Gives the data the first free numbered form of the safe name.
  fs::path Finish(const std::string& name) {
    if (::fsync(fd_) != 0) throw EIoError("write", temp_, errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw EIoError("write", temp_, errno);
    for (uint64_t n = 0;; ++n) {
      fs::path target = directory_ / NumberedSafeFileName(name, n);
      if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        temp_.clear();
        SyncDirectory(directory_);
        return target;
      }
      if (errno != EEXIST) throw EIoError("rename", temp_, errno);
    }
  }

private:
  fs::path directory_;
  fs::path temp_;
  int fd_ = -1;
  uint64_t written_ = 0;
};

}  // namespace

size_t UUDecodeLines(const std::vector<std::string>& lines, const fs::path& directory,
                     const std::function<void(const TUUReport&)>& report,
                     const std::function<void(size_t)>& progress) {
  size_t i = 0;
  size_t complete = 0;
  auto advance = [&] {
    ++i;
    if (progress) progress(i);
  };
  while (i < lines.size()) {
    std::optional<TBeginLine> begin;
    while (i < lines.size() && !begin) {
      begin = ParseBegin(lines[i]);
      advance();
    }
    if (!begin) break;
    report({TUUEvent::Begin, i, begin->Name, begin->Mode, 0, {}, {}});
    std::unique_ptr<TUUOutput> opened;
    try {
      opened = std::make_unique<TUUOutput>(directory);
    } catch (const EIoError& e) {
      report({TUUEvent::OpenFailed, i, begin->Name, begin->Mode, 0, {}, e.what()});
      continue;
    }
    try {
      TUUOutput& out = *opened;
      std::optional<std::string> pending;
      bool ended = false;
      while (i < lines.size() && !ended) {
        const std::string& line = lines[i];
        if (ParseBegin(line)) break;
        advance();
        if (line.empty()) continue;
        if (IsEndLine(line)) {
          ended = true;
          continue;
        }
        if (pending) {
          report({TUUEvent::Garbage, i, begin->Name, begin->Mode, 0, {}, {}});
          pending.reset();
        }
        std::optional<std::string> bytes = DecodeDataLine(line);
        if (!bytes) report({TUUEvent::Garbage, i, begin->Name, begin->Mode, 0, {}, {}});
        else if (bytes->size() == FullLineBytes) out.Write(*bytes);
        else pending = std::move(bytes);
      }
      if (!ended) {
        report({TUUEvent::Incomplete, i, begin->Name, begin->Mode, out.Written(), {}, {}});
        continue;
      }
      if (pending) out.Write(*pending);
      fs::path file = out.Finish(begin->Name);
      ++complete;
      report({TUUEvent::Done, i, begin->Name, begin->Mode, out.Written(), file, {}});
    } catch (const EIoError& e) {
      report({TUUEvent::WriteFailed, i, begin->Name, begin->Mode, 0, {}, e.what()});
      break;
    }
  }
  return complete;
}
