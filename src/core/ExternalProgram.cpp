/*
 * Starts a program with posix_spawn and waits for it on a watcher thread, so the caller can wait
 * with both a deadline and a stop token. On a timeout or a stop, the program's process group gets
 * SIGTERM, then SIGKILL after the grace time. The child is reaped only after every signal has been
 * sent. The result records how the program ended.
 */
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
  // Stops once `rest` holds only blanks, tabs or line ends, so an empty or all-blank line gives no
  // words.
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
    case TEnd::TimedOut: return "timed out";
    case TEnd::NotStarted: break;
  }
  return "not started: " + Error;
}

namespace {
// Spawn attributes and file actions, released on every path. The program
// gets a process group of its own, so that ending it also ends what it
// started, and the default dispositions of the signals this program handles.
class TSpawnSetup {
public:
  explicit TSpawnSetup(const TProgramOptions& options) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals survive exec; resetting these to their defaults lets, for example, SIGPIPE
    // end the child as usual.
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    // Group 0 makes the child the leader of a new group whose id is its pid, which kill(-pid, ...)
    // addresses.
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Standard input is /dev/null, so the program cannot read from the terminal.
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (options.QuietOutput) {
      posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
      // Standard error becomes a copy of the /dev/null output.
      posix_spawn_file_actions_adddup2(&actions_, 1, 2);
    }
    if (!options.WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions_, options.WorkDir.c_str());
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  pid_t Spawn(const std::vector<std::string>& argv, TProgramResult& result) const {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // A name without a slash is searched along PATH; a name with a slash is used as a path.
    int rc = argv[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, args[0], &actions_, &attributes_, args.data(), environ)
                 : posix_spawn(&pid, args[0], &actions_, &attributes_, args.data(), environ);
    if (rc == 0) return pid;
    // The spawn functions return the error number instead of setting errno.
    result.Error = argv[0] + ": " + std::strerror(rc);
    result.ErrorNumber = rc;
    return -1;
  }

private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
}  // namespace

TProgramResult RunExternalProgram(const std::vector<std::string>& argv, std::stop_token stop,
                                  const TProgramOptions& options) {
  TProgramResult result;
  if (argv.empty() || argv[0].empty()) {
    result.Error = "empty command line";
    return result;
  }
  const pid_t pid = TSpawnSetup(options).Spawn(argv, result);
  if (pid < 0) return result;

  std::mutex mutex;
  std::condition_variable_any ended;
  bool exited = false;
  // Waits for the end without reaping, so the process id stays ours until
  // this thread has decided whether to signal it.
  std::jthread watcher([&] {
    siginfo_t info{};
    // Retries after EINTR; any other failure also falls through and marks the program as ended.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex);
    exited = true;
    ended.notify_all();
  });
  bool endedInTime = true;
  {
    std::unique_lock lock(mutex);
    // Returns false on a stop request, or when Deadline passes before `exited` turns true.
    if (!ended.wait_until(lock, stop, options.Deadline, [&] { return exited; })) {
      endedInTime = false;
      ::kill(-pid, SIGTERM);
      // SIGKILL is sent only if the group is still running after GraceTime.
      if (!ended.wait_for(lock, options.GraceTime, [&] { return exited; })) ::kill(-pid, SIGKILL);
      // Waits without a limit, since SIGKILL cannot be ignored; the watcher sets `exited` when the
      // child dies.
      ended.wait(lock, [&] { return exited; });
    }
  }
  watcher.join();
  ::kill(-pid, SIGKILL);
  const int status = Reap(pid);
  if (!endedInTime) {
    // A stop request takes precedence, so a stop that arrives together with the deadline counts as
    // Cancelled.
    result.End = stop.stop_requested() ? TProgramResult::TEnd::Cancelled : TProgramResult::TEnd::TimedOut;
  } else if (WIFEXITED(status)) {
    result.End = TProgramResult::TEnd::Exited;
    result.Status = WEXITSTATUS(status);
  } else {
    result.End = TProgramResult::TEnd::Signalled;
    result.Status = WTERMSIG(status);
  }
  return result;
}
