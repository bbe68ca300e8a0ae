#include "core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <thread>

namespace {
constexpr size_t MaxHolderText = 200;
}  // namespace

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
  SetHolder({});
  return TResult::Acquired;
}

void TInstanceLock::SetHolder(const std::string& what) {
  if (fd_ < 0) return;
  const std::string text = std::to_string(::getpid()) + "\n" + what.substr(0, MaxHolderText) + "\n";
  // Only a note for others: a failed write leaves the lock as it is.
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text.data(), text.size(), 0);
}

TInstanceLock::THolder TInstanceLock::HolderOf(const std::filesystem::path& lockFile) {
  THolder holder;
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return holder;
  char buffer[MaxHolderText + 32];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return holder;
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t end = text.find('\n');
  if (end == std::string::npos) return holder;
  const auto [last, error] = std::from_chars(text.data(), text.data() + end, holder.Pid);
  if (error != std::errc() || last != text.data() + end) holder.Pid = 0;
  const size_t whatEnd = text.find('\n', end + 1);
  if (holder.Pid > 0 && whatEnd != std::string::npos) holder.What = text.substr(end + 1, whatEnd - end - 1);
  return holder;
}

void TInstanceLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
