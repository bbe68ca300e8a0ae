/*
 * Takes and releases the busy flag file. Acquire repeats an exclusive create until it succeeds,
 * the wait runs out or a stop is requested. The TBusyFlag it returns owns the path and removes the
 * file when destroyed or when another flag is moved onto it; a moved-from flag has an empty path
 * and removes nothing.
 */
#include "tosser/BusyFlag.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "core/AtomicFile.h"
#include "core/Log.h"

namespace {
constexpr std::chrono::milliseconds RetryInterval{200};

// True when this call created the flag; false when it exists.
bool CreateFlag(const std::filesystem::path& path) {
  // O_EXCL makes the create fail with EEXIST when the file is there, so of two concurrent callers
  // only one succeeds.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw EIoError("create the busy flag", path, errno);
  }
  // The holder's process id, as other mailers write it, for the user who
  // finds a flag left behind.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // A failed or short write is ignored: the flag is held once the file exists, and its content
  // only helps the user.
  ssize_t written = ::write(fd, pid.data(), pid.size());
  (void)written;
  ::close(fd);
  return true;
}
}  // namespace

std::optional<TBusyFlag> TBusyFlag::Acquire(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                            std::stop_token stop) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The create is tried before any check, so a zero wait still makes one attempt; the stop and the
  // deadline are only looked at after a failed attempt.
  while (!CreateFlag(path)) {
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(RetryInterval);
  }
  return TBusyFlag(path);
}

TBusyFlag::TBusyFlag(TBusyFlag&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TBusyFlag& TBusyFlag::operator=(TBusyFlag&& other) noexcept {
  if (this != &other) {
    // The flag this object already holds is removed before it takes over the other's path.
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TBusyFlag::~TBusyFlag() { Remove(); }

void TBusyFlag::Remove() {
  if (path_.empty()) return;
  std::error_code error;
  // remove reports no error for a missing file, so a flag the user deleted gives no warning. Other
  // failures are logged rather than thrown, since this runs from the destructor.
  if (!std::filesystem::remove(path_, error) && error)
    LogWarning("Busy flag " + path_.string() + " could not be removed: " + error.message());
  path_.clear();
}
