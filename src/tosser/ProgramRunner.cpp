#include "tosser/ProgramRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Spawn attributes and file actions, released on every path.
class TSpawnSetup {
public:
  explicit TSpawnSetup(const std::filesystem::path& workDir) {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
      sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setpgroup(&attr_, 0);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions_, workDir.c_str());
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  const posix_spawnattr_t* Attr() const { return &attr_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

std::string NotInstalledText(const std::string& program, const std::string& debianPackage) {
  if (debianPackage.empty())
    return "Das Entpackprogramm \"" + program + "\" wurde nicht gefunden";
  return "Das Entpackprogramm \"" + program + "\" ist nicht installiert; bitte das Debian-Paket \"" + debianPackage +
         "\" installieren";
}

pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
            const std::string& debianPackage) {
  if (argv.empty() || argv[0].empty())
    throw EUnpackError("Kein Entpackprogramm angegeben");
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  TSpawnSetup setup(workDir);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], setup.Actions(), setup.Attr(), args.data(), environ);
  if (error == ENOENT && std::filesystem::is_directory(workDir))
    throw EUnpackError(NotInstalledText(argv[0], debianPackage));
  if (error != 0)
    throw EUnpackError("Das Entpackprogramm \"" + argv[0] + "\" kann nicht gestartet werden: " + std::strerror(error));
  return pid;
}

// Waits for the end of `pid` without reaping it, so that its process group
// id cannot be reused while the group is still being killed.
class TEndWatch {
public:
  explicit TEndWatch(pid_t pid)
      : thread_([this, pid] {
          siginfo_t info{};
          while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
          }
          {
            std::lock_guard lock(mutex_);
            ended_ = true;
          }
          ended_cv_.notify_all();
        }) {}
  ~TEndWatch() { thread_.join(); }
  TEndWatch(const TEndWatch&) = delete;
  TEndWatch& operator=(const TEndWatch&) = delete;

  // True when the program ended before a stop request or the deadline.
  bool WaitForEnd(const TUnpackControl& control) {
    std::unique_lock lock(mutex_);
    return ended_cv_.wait_until(lock, control.Stop, control.Deadline, [this] { return ended_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable_any ended_cv_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               const TUnpackControl& control, const std::string& debianPackage) {
  const pid_t pid = Start(argv, workDir, debianPackage);
  bool ended = false;
  {
    TEndWatch watch(pid);
    ended = watch.WaitForEnd(control);
    ::kill(-pid, SIGKILL);
    if (!ended)
      ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended)
    control.Check();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
