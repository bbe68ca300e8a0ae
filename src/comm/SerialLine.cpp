#include "comm/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

speed_t SpeedOf(int speed) {
  static constexpr std::pair<int, speed_t> Speeds[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},    {19200, B19200},
      {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
      {921600, B921600},
  };
  for (const auto& [bits, code] : Speeds) {
    if (bits == speed) return code;
  }
  return B115200;
}

std::string ErrorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Milliseconds until `deadline` for poll, at least 0.
int WaitMs(TQLTime deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// The process id a lock file names (ASCII, as UUCP writes it); 0 when none.
pid_t LockOwner(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return got > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string TQLSerialLine::LockName(const std::string& path) {
  std::error_code error;
  std::filesystem::path device = std::filesystem::canonical(path, error);
  if (error) device = path;
  std::string name = device.string();
  if (name.starts_with("/dev/")) name.erase(0, 5);
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

std::string TQLSerialLine::Lock(const std::string& device) {
  if (lockDirectory_.empty()) return {};
  const std::string file = lockDirectory_ + "/" + LockName(device);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char text[16];
      const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
      const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
      ::close(fd);
      if (!written) {
        ::unlink(file.c_str());
        return ErrorText("writing the lock file " + file);
      }
      lockFile_ = file;
      return {};
    }
    if (errno != EEXIST) return ErrorText("making the lock file " + file);
    const pid_t owner = LockOwner(file);
    if (Alive(owner)) return device + " is in use by process " + std::to_string(owner) + " (" + file + ")";
    ::unlink(file.c_str());  // stale: its process is gone
  }
  return "the lock file " + file + " keeps coming back";
}

std::string TQLSerialLine::Open(const std::string& path, int speed) {
  Close();
  if (std::string locked = Lock(path); !locked.empty()) return locked;
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  std::string failure;
  termios tio{};
  if (fd_ < 0) {
    failure = ErrorText("opening " + path);
  } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    failure = path + " is locked by another program";
  } else if (::tcgetattr(fd_, &tio) != 0) {
    failure = ErrorText(path + " is no serial line");
  } else {
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS | HUPCL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, SpeedOf(speed));
    ::cfsetospeed(&tio, SpeedOf(speed));
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) failure = ErrorText("setting up " + path);
  }
  if (failure.empty()) {
    SetDtr(true);
    Flush();
    return {};
  }
  Close();
  return failure;
}

void TQLSerialLine::Close() {
  if (fd_ >= 0) {
    SetDtr(false);
    ::close(fd_);
    fd_ = -1;
  }
  if (!lockFile_.empty()) {
    if (LockOwner(lockFile_) == ::getpid()) ::unlink(lockFile_.c_str());
    lockFile_.clear();
  }
}

bool TQLSerialLine::SetDtr(bool on) {
  int bits = TIOCM_DTR;
  return fd_ >= 0 && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

std::optional<bool> TQLSerialLine::Carrier() const {
  int bits = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &bits) != 0) return std::nullopt;
  return (bits & TIOCM_CAR) != 0;
}

void TQLSerialLine::Flush() {
  if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

TQLSerialLine::TIo TQLSerialLine::Write(std::string_view bytes, int wakeFd, TQLTime deadline) {
  while (!bytes.empty()) {
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, WaitMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return TIo::Failed;
    if (fds[1].revents != 0) return TIo::Woken;
    if (ready == 0) return TIo::TimedOut;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return TIo::Failed;
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (written <= 0) return TIo::Failed;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return TIo::Done;
}

TQLSerialLine::TIo TQLSerialLine::Read(std::string& bytes, int wakeFd, TQLTime deadline) {
  bytes.clear();
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, WaitMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return TIo::Failed;
    if (fds[1].revents != 0) return TIo::Woken;
    if (ready == 0) return TIo::Done;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return TIo::Failed;  // EIO: the line hung up
    bytes.assign(buffer, static_cast<size_t>(got));
    return TIo::Done;
  }
}
