#include "core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::Acquire(const std::filesystem::path& lockFile) {
  Release();
  std::error_code ec;
  std::filesystem::create_directories(lockFile.parent_path(), ec);
  if (ec) {
    error_ = lockFile.parent_path().string() + ": " + ec.message();
    return TResult::Failed;
  }
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = lockFile.string() + ": " + std::strerror(errno);
    return TResult::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return TResult::AlreadyRunning;
    error_ = lockFile.string() + ": " + std::strerror(err);
    return TResult::Failed;
  }
  fd_ = fd;
  return TResult::Acquired;
}

void TInstanceLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
