/*
 * Every Disk() call reads an atomic pointer that starts at a process-wide TRealDisk; TDiskOverride
 * swaps it and later restores the previous one. The TRealDisk methods pass their arguments
 * straight to the system calls.
 */
#include "core/Disk.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
TRealDisk realDisk;
std::atomic<TDisk*> current{&realDisk};
}  // namespace

int TRealDisk::Open(const std::filesystem::path& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}

int TRealDisk::MakeTemp(std::string& pattern, mode_t mode) {
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkostemp creates the file with mode 0600; fchmod then sets the caller's mode, which the umask
  // does not reduce.
  if (::fchmod(fd, mode) != 0) {
    // Saved because close and unlink may overwrite errno, so the caller sees the fchmod error.
    const int error = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

ssize_t TRealDisk::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

ssize_t TRealDisk::WriteAt(int fd, const void* data, size_t size, off_t pos) {
  return ::pwrite(fd, data, size, pos);
}

int TRealDisk::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int TRealDisk::Sync(int fd) { return ::fsync(fd); }

int TRealDisk::SyncData(int fd) { return ::fdatasync(fd); }

int TRealDisk::SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  // Kept across close so the caller sees the fsync error.
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

int TRealDisk::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

int TRealDisk::Link(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::link(from.c_str(), to.c_str());
}

int TRealDisk::Remove(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

int TRealDisk::CreateDirectory(const std::filesystem::path& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode);
}

TDisk& Disk() { return *current.load(std::memory_order_acquire); }

// Each override remembers the disk it replaced, so nested overrides must end in reverse order.
TDiskOverride::TDiskOverride(TDisk& disk) : previous_(current.exchange(&disk, std::memory_order_acq_rel)) {}

TDiskOverride::~TDiskOverride() { current.store(previous_, std::memory_order_release); }

bool CreateDirectories(const std::filesystem::path& directory) {
  std::error_code ec;
  // An empty path counts as done, which also ends the recursion for a relative path such as "a/b",
  // whose top parent is empty.
  if (directory.empty() || std::filesystem::is_directory(directory, ec)) return true;
  const std::filesystem::path parent = directory.parent_path();
  // The parent of a root is the root itself, so the recursion stops there.
  if (parent != directory && !CreateDirectories(parent)) return false;
  // The new entry reaches the disk at once: files written below a directory
  // whose own entry is lost with the power would be lost with it.
  if (Disk().CreateDirectory(directory, 0755) == 0) return Disk().SyncDirectory(parent.empty() ? "." : parent) == 0;
  // Another creator may make the directory between the check and mkdir; EEXIST then counts as
  // success only if a directory is really there.
  return errno == EEXIST && std::filesystem::is_directory(directory, ec);
}
