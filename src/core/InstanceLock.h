#pragma once
// The single-instance rule of one profile: an exclusive advisory lock on a
// file in the configuration directory. The system drops the lock when the
// process ends, however it ends, so a crash never leaves a stale marker.
// A holder that works only for a while (an answered session) is waited for
// up to a limit instead of refusing at once. The file names its holder
// (process id and what it does) for those who find it held.
#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>

class TInstanceLock {
public:
  enum class TResult { Acquired, AlreadyRunning, Failed };

  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Creates the directory and the lock file when missing. While another
  // holder keeps the lock it tries again every 100 ms until `wait` has
  // passed or `stop` is requested (AlreadyRunning). On Failed, ErrorText()
  // says why.
  TResult Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait = {},
                  std::stop_token stop = {});
  // Whether a holder keeps `lockFile` locked now; the lock is not taken.
  static bool Held(const std::filesystem::path& lockFile);
  // Who holds it, as the holder wrote it: its process id (0: unknown) and
  // what it does (SetHolder; empty when it said nothing).
  struct THolder {
    long Pid = 0;
    std::string What;
  };
  static THolder HolderOf(const std::filesystem::path& lockFile);
  // While held: says what the holder does (one line of text).
  void SetHolder(const std::string& what);
  void Release();
  const std::string& ErrorText() const { return error_; }

private:
  TResult TryAcquire(const std::filesystem::path& lockFile);
  int fd_ = -1;
  std::string error_;
};
