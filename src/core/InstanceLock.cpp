#include "core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait,
                                              std::stop_token stop) {
  constexpr std::chrono::milliseconds RetryInterval{100};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  TResult result = TryAcquire(lockFile);
  while (result == TResult::AlreadyRunning && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(RetryInterval);
    result = TryAcquire(lockFile);
  }
  return result;
}

bool TInstanceLock::Held(const std::filesystem::path& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

TInstanceLock::TResult TInstanceLock::TryAcquire(const std::filesystem::path& lockFile) {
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
