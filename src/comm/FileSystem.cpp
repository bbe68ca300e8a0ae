/*
 * Serves disk file operations through POSIX calls. Open wraps a close-on-exec descriptor in a
 * TFdStream, which tracks its own position and closes the descriptor when destroyed. Create fails
 * on an existing file and Rename on an existing target, so neither replaces anything. Written data
 * is handed to the disk in 8 MiB steps without waiting for it.
 */
#include "comm/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Written bytes handed to the disk at a time, without waiting for them.
constexpr int64_t WriteBackBytes = 8 << 20;

// A file of the disk through its descriptor, closed with the stream.
class TFdStream : public TQLStream {
public:
  explicit TFdStream(int fd) : fd_(fd) {}
  ~TFdStream() override { ::close(fd_); }

  // Retries a read cut short by a signal. It returns -1 on other errors and 0 at the end, and
  // moves the position only by the bytes actually read.
  int64_t Read(char* buffer, int64_t count) override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    if (got > 0) position_ += got;
    return got;
  }
  // Loops over partial writes until every byte is out. A write of zero bytes or an error fails the
  // call, and the position stays after what was already written.
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      position_ += written;
      unsynced_ += written;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (unsynced_ >= WriteBackBytes) {
      ::sync_file_range(fd_, position_ - unsynced_, unsynced_, SYNC_FILE_RANGE_WRITE);
      unsynced_ = 0;
    }
    return true;
  }
  // The unsynced count is reset because bytes written before a seek no longer end at the new
  // position.
  bool Seek(int64_t position) override {
    if (::lseek(fd_, position, SEEK_SET) != position) return false;
    position_ = position;
    unsynced_ = 0;
    return true;
  }
  int64_t Position() const override { return position_; }
  // A failed fstat reads as size zero, the same as an empty file.
  int64_t Size() const override {
    struct stat st{};
    return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  }

private:
  int fd_;
  int64_t position_ = 0;
  int64_t unsynced_ = 0;  // written before the position, not yet handed to the disk
};

std::unique_ptr<TQLStream> Open(const std::string& path, int flags) {
  // Mode 0644 matters only when O_CREAT makes the file, and the process umask still applies to it.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<TFdStream>(fd);
}

}  // namespace

bool TQLDiskFiles::Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::unique_ptr<TQLStream> TQLDiskFiles::OpenForUpdate(const std::string& path) { return Open(path, O_RDWR); }

std::unique_ptr<TQLStream> TQLDiskFiles::Create(const std::string& path) {
  return Open(path, O_RDWR | O_CREAT | O_EXCL);
}

std::unique_ptr<TQLStream> TQLDiskFiles::OpenForRead(const std::string& path) { return Open(path, O_RDONLY); }

std::optional<TQLDateTime> TQLDiskFiles::Date(const std::string& path) { return FileDateTime(path); }

void TQLDiskFiles::SetDate(const std::string& path, TQLDateTime date) { SetFileDateTime(path, date); }

bool TQLDiskFiles::Rename(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the rename fail instead of replacing an existing file.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

std::optional<int64_t> TQLDiskFiles::FreeSpace(const std::string& directory) {
  struct statvfs st{};
  // An empty directory means the current one. The result is f_bavail, the blocks free to
  // unprivileged users, times the fragment size in bytes.
  if (::statvfs(directory.empty() ? "." : directory.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}
