#include "nodelist/ListInput.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr size_t BlockSize = 256 * 1024;

// Reads up to `size` bytes; the count, or -1 after an error.
ssize_t ReadSome(int fd, char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Opens a regular file for reading; -1 when it cannot be.
int OpenRegular(const std::filesystem::path& file, uint64_t& size) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    size = static_cast<uint64_t>(st.st_size);
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}
}  // namespace

TListRead ReadListFile(const std::filesystem::path& file, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  uint64_t size = 0;
  const int fd = OpenRegular(file, size);
  if (fd < 0) return TListRead::Unreadable;
  TListRead result = size > maxBytes ? TListRead::TooLarge : TListRead::Ok;
  if (result == TListRead::Ok) bytes.reserve(static_cast<size_t>(size));
  // The size is only what the file had when opened: the reading goes on
  // until the end of the file, but stops one byte beyond the limit. Only a
  // file that grew meanwhile makes the text outgrow what was reserved.
  std::string block(BlockSize, '\0');
  while (result == TListRead::Ok) {
    const size_t room = static_cast<size_t>(std::min<uint64_t>(BlockSize, maxBytes - bytes.size() + 1));
    const ssize_t n = ReadSome(fd, block.data(), room);
    if (n < 0) result = TListRead::Unreadable;
    if (n <= 0) break;
    bytes.append(block, 0, static_cast<size_t>(n));
    if (bytes.size() > maxBytes) result = TListRead::TooLarge;
  }
  ::close(fd);
  if (result != TListRead::Ok) std::string().swap(bytes);
  return result;
}

TFileLines::TFileLines(const std::filesystem::path& file, uint64_t maxBytes) : maxBytes_(maxBytes) {
  uint64_t size = 0;
  fd_ = OpenRegular(file, size);
  failed_ = fd_ < 0;
  // A file that is too large already is refused before anything is read.
  tooLarge_ = !failed_ && size > maxBytes_;
}

TFileLines::~TFileLines() {
  if (fd_ >= 0) ::close(fd_);
}

bool TFileLines::Fill() {
  if (end_ || failed_ || tooLarge_) return false;
  // One byte beyond the limit tells a file that grew past it.
  const uint64_t room = maxBytes_ - read_ + 1;
  buffer_.resize(static_cast<size_t>(std::min<uint64_t>(BlockSize, room)));
  const ssize_t n = ReadSome(fd_, buffer_.data(), buffer_.size());
  if (n < 0) failed_ = true;
  if (n <= 0) {
    end_ = true;
    buffer_.clear();
    pos_ = 0;
    return false;
  }
  read_ += static_cast<uint64_t>(n);
  if (read_ > maxBytes_) {
    tooLarge_ = true;
    return false;
  }
  buffer_.resize(static_cast<size_t>(n));
  pos_ = 0;
  return true;
}

bool TFileLines::Next(std::string_view& line) {
  line_.clear();
  for (;;) {
    if (pos_ >= buffer_.size() && !Fill()) {
      if (tooLarge_ || failed_ || line_.empty()) return false;
      line = line_;
      return true;
    }
    const size_t lf = buffer_.find('\n', pos_);
    const size_t end = lf == std::string::npos ? buffer_.size() : lf + 1;
    line_.append(buffer_, pos_, end - pos_);
    pos_ = end;
    if (lf != std::string::npos) {
      line = line_;
      return true;
    }
  }
}
