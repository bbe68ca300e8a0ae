#include "core/ExternalProgram.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "core/TextHelpers.h"

extern char** environ;

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string rest(line);
  while (rest.find_first_not_of(" \t\r\n") != std::string::npos) {
    std::string word;
    ExtractParam(rest, word);
    words.push_back(word);
  }
  return words;
}

std::string TProgramResult::Describe() const {
  switch (End) {
    case TEnd::Exited: return "exit status " + std::to_string(Status);
    case TEnd::Signalled: return "signal " + std::to_string(Status);
    case TEnd::Cancelled: return "cancelled";
    case TEnd::NotStarted: break;
  }
  return "not started: " + Error;
}

namespace {
// Starts the program in a process group of its own, so that ending it also
// ends what it started.
pid_t Spawn(const std::vector<std::string>& argv, std::string& error) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  int rc = argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
               : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
}  // namespace

TProgramResult RunExternalProgram(const std::vector<std::string>& argv, std::stop_token stop,
                                  std::chrono::milliseconds graceTime) {
  TProgramResult result;
  if (argv.empty()) {
    result.Error = "empty command line";
    return result;
  }
  const pid_t pid = Spawn(argv, result.Error);
  if (pid < 0) return result;

  std::mutex mutex;
  std::condition_variable_any ended;
  bool exited = false;
  // Waits for the end without reaping, so the process id stays ours until
  // this thread has decided whether to signal it.
  std::jthread watcher([&] {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex);
    exited = true;
    ended.notify_all();
  });
  bool cancelled = false;
  {
    std::unique_lock lock(mutex);
    if (!ended.wait(lock, stop, [&] { return exited; })) {
      cancelled = true;
      ::kill(-pid, SIGTERM);
      if (!ended.wait_for(lock, graceTime, [&] { return exited; })) ::kill(-pid, SIGKILL);
      ended.wait(lock, [&] { return exited; });
    }
  }
  watcher.join();
  const int status = Reap(pid);
  if (cancelled) {
    result.End = TProgramResult::TEnd::Cancelled;
  } else if (WIFEXITED(status)) {
    result.End = TProgramResult::TEnd::Exited;
    result.Status = WEXITSTATUS(status);
  } else {
    result.End = TProgramResult::TEnd::Signalled;
    result.Status = WTERMSIG(status);
  }
  return result;
}
