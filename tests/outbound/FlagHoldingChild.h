#pragma once
// A child process that takes a busy flag and keeps it until the test ends
// it by its process id: the holder that a kill, a signal or a crash takes
// away. The child only runs `prepare` and TBusyFlag::Acquire, then sleeps.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "outbound/BusyFlag.h"

class TFlagHoldingChild {
public:
  explicit TFlagHoldingChild(const std::filesystem::path& flag, const std::function<void()>& prepare = {}) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe[0]);
      if (prepare) prepare();
      std::optional<TBusyFlag> held = TBusyFlag::Acquire(flag, std::chrono::milliseconds(0));
      const char answer = held ? '1' : '0';
      [[maybe_unused]] ssize_t n = ::write(pipe[1], &answer, 1);
      for (;;) ::pause();
    }
    ::close(pipe[1]);
    char answer = '0';
    holds_ = pid_ > 0 && ::read(pipe[0], &answer, 1) == 1 && answer == '1';
    ::close(pipe[0]);
  }
  ~TFlagHoldingChild() {
    if (pid_ > 0) End(SIGKILL);
  }
  TFlagHoldingChild(const TFlagHoldingChild&) = delete;
  TFlagHoldingChild& operator=(const TFlagHoldingChild&) = delete;

  pid_t Pid() const { return pid_; }
  bool Holds() const { return holds_; }
  // Sends `signal` and waits for the child; its wait status.
  int End(int signal) {
    int status = 0;
    ::kill(pid_, signal);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

private:
  pid_t pid_ = -1;
  bool holds_ = false;
};
