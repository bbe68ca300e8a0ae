#include "filereq/FileList.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "core/AtomicFile.h"

namespace {
constexpr size_t Portion = 131072;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return UpperAscii(c); });
  return text;
}
}  // namespace

EFileListLineIndexOutOfRange::EFileListLineIndexOutOfRange(size_t line, size_t lines)
    : EHarbinet("Filelist Line Index " + std::to_string(line) + " is out of Range. List contains only " +
                std::to_string(lines) + " items!") {}

TFileList TFileList::Read(const std::filesystem::path& file, uint64_t maxBytes, size_t maxLines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EIoError("open", file, errno);
  TFileList list;
  char portion[Portion];
  while (list.bytes_.size() < maxBytes) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(Portion, maxBytes - list.bytes_.size()));
    in.read(portion, static_cast<std::streamsize>(want));
    list.bytes_.append(portion, static_cast<size_t>(in.gcount()));
    if (in.bad()) list.completeness_ = TListCompleteness::ReadFailed;
    if (!in) break;
  }
  if (list.completeness_ == TListCompleteness::Whole && in && in.peek() != std::ifstream::traits_type::eof())
    list.completeness_ = TListCompleteness::TooBig;
  list.Index(maxLines);
  return list;
}

TFileList TFileList::FromText(std::string bytes, size_t maxLines) {
  TFileList list;
  list.bytes_ = std::move(bytes);
  list.Index(maxLines);
  return list;
}

void TFileList::Index(size_t maxLines) {
  if (!bytes_.empty() && bytes_.back() == '\x1A') bytes_.pop_back();
  // Line starts are 32-bit offsets: a text beyond that is cut like one
  // beyond the byte bound.
  if (bytes_.size() > UINT32_MAX) {
    bytes_.resize(UINT32_MAX);
    completeness_ = TListCompleteness::TooBig;
  }
  starts_.clear();
  size_t at = 0;
  while (at < bytes_.size()) {
    if (starts_.size() == maxLines) {
      if (completeness_ == TListCompleteness::Whole) completeness_ = TListCompleteness::TooBig;
      break;
    }
    starts_.push_back(static_cast<uint32_t>(at));
    const size_t end = bytes_.find_first_of("\r\n", at);
    if (end == std::string::npos) break;
    at = end + ((bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TFileList::Line(size_t n, int tabSize) const {
  if (n >= starts_.size()) throw EFileListLineIndexOutOfRange(n, starts_.size());
  std::string text;
  for (size_t at = starts_[n]; at < bytes_.size() && text.size() < MaxLineLength; ++at) {
    const char c = bytes_[at];
    if (c == '\r' || c == '\n') break;
    if (c == '\t') text.append(static_cast<size_t>(std::max(tabSize, 0)), ' ');
    else if (static_cast<unsigned char>(c) >= 32) text += c;
  }
  if (text.size() > MaxLineLength) text.resize(MaxLineLength);
  return text;
}

std::optional<size_t> TFileList::Find(std::string_view text, bool matchCase, size_t from, size_t to,
                                      int tabSize) const {
  const std::string wanted = matchCase ? std::string(text) : UpperAscii(std::string(text));
  for (size_t n = from; n < std::min(to, starts_.size()); ++n) {
    const std::string line = Line(n, tabSize);
    if ((matchCase ? line : UpperAscii(line)).find(wanted) != std::string::npos) return n;
  }
  return std::nullopt;
}
