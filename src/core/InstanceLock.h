#pragma once
// The single-instance rule of one profile: an exclusive advisory lock on a
// file in the configuration directory. The system drops the lock when the
// process ends, however it ends, so a crash never leaves a stale marker.
#include <filesystem>
#include <string>

class TInstanceLock {
public:
  enum class TResult { Acquired, AlreadyRunning, Failed };

  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Creates the directory and the lock file when missing. On Failed,
  // ErrorText() says why.
  TResult Acquire(const std::filesystem::path& lockFile);
  void Release();
  const std::string& ErrorText() const { return error_; }

private:
  int fd_ = -1;
  std::string error_;
};
