#include "outbound/BusyFlag.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/Log.h"
#include "core/TextHelpers.h"

namespace {
using TClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds RetryInterval{200};
// How long a holder waits for a taker's lock before it leaves its flag
// (stale then by its process id).
constexpr std::chrono::seconds RemoveLockWait{5};
// The part of a flag that is read: a process id and a host name.
constexpr size_t HolderBytes = 512;

std::atomic<long long> ageLimitSeconds{std::chrono::seconds(TBusyFlag::DefaultAgeLimit).count()};

// The flags this process holds, for RemoveAllHeld: a signal handler may
// only read plain memory, so the paths live in fixed slots.
enum TSlotState : int { SlotFree, SlotFilling, SlotHeld };
struct TSlot {
  std::atomic<int> State{SlotFree};
  char Path[PATH_MAX];
};
TSlot heldSlots[32];

int ListHeld(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(heldSlots)); ++i) {
    int expected = SlotFree;
    if (!heldSlots[i].State.compare_exchange_strong(expected, SlotFilling)) continue;
    std::memcpy(heldSlots[i].Path, text.c_str(), text.size() + 1);
    heldSlots[i].State = SlotHeld;
    return i;
  }
  return -1;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Reads the start of the flag open as `fd`.
std::string ReadHolder(int fd) {
  char bytes[HolderBytes];
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  return std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0);
}

// The flag's text, unique to this holder: the process id, the host name
// and a count of the flags this process made. None when another holder
// has the flag.
std::optional<std::string> CreateFlag(const std::filesystem::path& path) {
  static std::atomic<uint64_t> made{0};
  int fd = Disk().Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    throw EIoError("create the busy flag", path, errno);
  }
  const std::string holder =
      std::to_string(::getpid()) + "\n" + HostName() + "\n" + std::to_string(++made) + "\n";
  const bool written = Disk().Write(fd, holder.data(), holder.size()) == static_cast<ssize_t>(holder.size());
  const int error = errno;
  ::close(fd);
  if (!written) {
    // A flag that does not name its holder could not be told stale.
    Disk().Remove(path);
    throw EIoError("write the busy flag", path, error);
  }
  return holder;
}

// Runs `body` with the flag's file open and locked, while `path` still
// names that file; false when it does not exist or the lock was not had
// within `wait`.
template <typename TBody>
bool WithLockedFlag(const std::filesystem::path& path, std::chrono::milliseconds wait, TBody&& body) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const auto deadline = TClock::now() + wait;
  bool locked = false;
  while (!(locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && TClock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  struct stat opened {}, named {};
  const bool current = locked && ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
                       SameFile(opened, named);
  if (current) body(fd, opened);
  ::close(fd);
  return current;
}

// Why the flag open as `fd` is stale; empty when it is not.
std::string StaleReason(int fd, const struct stat& file) {
  const std::string holder = ReadHolder(fd);
  const std::string_view text = holder;
  const size_t lineEnd = text.find('\n');
  const std::string pidText = TrimRightCtl(text.substr(0, lineEnd));
  const std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
  const std::string host = TrimRightCtl(rest.substr(0, rest.find('\n')));
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  const bool named = error == std::errc() && end == pidText.data() + pidText.size() && pid > 0;
  if (named && (host.empty() || host == HostName()) && ::kill(pid, 0) != 0 && errno == ESRCH)
    return "its process " + std::to_string(pid) + " no longer runs";
  const long long limit = ageLimitSeconds;
  const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(file.st_mtime);
  if (limit > 0 && age > std::chrono::seconds(limit))
    return "it is older than " + std::to_string(limit) + " seconds";
  return {};
}

// True when a stale flag at `path` was removed.
bool TakeOverStale(const std::filesystem::path& path) {
  bool removed = false;
  WithLockedFlag(path, std::chrono::milliseconds(0), [&](int fd, const struct stat& file) {
    const std::string reason = StaleReason(fd, file);
    if (reason.empty() || Disk().Remove(path) != 0) return;
    LogWarning("Busy flag " + path.string() + " taken over: " + reason);
    removed = true;
  });
  return removed;
}
}  // namespace

std::optional<TBusyFlag> TBusyFlag::Acquire(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                            std::stop_token stop) {
  const auto deadline = TClock::now() + wait;
  for (;;) {
    if (std::optional<std::string> holder = CreateFlag(path)) return TBusyFlag(path, std::move(*holder));
    if (TakeOverStale(path)) continue;
    if (stop.stop_requested() || TClock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(RetryInterval);
  }
}

void TBusyFlag::SetAgeLimit(std::chrono::seconds limit) { ageLimitSeconds = limit.count(); }

std::chrono::seconds TBusyFlag::AgeLimit() { return std::chrono::seconds(ageLimitSeconds.load()); }

void TBusyFlag::RemoveAllHeld() noexcept {
  for (TSlot& slot : heldSlots)
    if (slot.State.load() == SlotHeld) ::unlink(slot.Path);
}

TBusyFlag::TBusyFlag(std::filesystem::path path, std::string holder)
    : path_(std::move(path)), holder_(std::move(holder)), slot_(ListHeld(path_)) {}

TBusyFlag::TBusyFlag(TBusyFlag&& other) noexcept
    : path_(std::move(other.path_)), holder_(std::move(other.holder_)), slot_(other.slot_) {
  other.path_.clear();
  other.slot_ = -1;
}

TBusyFlag& TBusyFlag::operator=(TBusyFlag&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    holder_ = std::move(other.holder_);
    slot_ = other.slot_;
    other.path_.clear();
    other.slot_ = -1;
  }
  return *this;
}

TBusyFlag::~TBusyFlag() { Remove(); }

void TBusyFlag::Remove() {
  if (path_.empty()) return;
  int error = 0;
  WithLockedFlag(path_, RemoveLockWait, [&](int fd, const struct stat&) {
    if (ReadHolder(fd) == holder_ && Disk().Remove(path_) != 0) error = errno;
  });
  if (error != 0)
    LogWarning("Busy flag " + path_.string() + " could not be removed: " + std::strerror(error));
  if (slot_ >= 0) heldSlots[slot_].State = SlotFree;
  path_.clear();
  slot_ = -1;
}
