#pragma once
// A serial line to a modem: opened without becoming the program's
// controlling terminal, raw 8N1 with hardware flow control at the given
// speed, locked against other programs both the UUCP way (a lock file
// with our process id in the lock directory, a stale one from a dead
// process taken over) and with flock on the device. DTR and DCD where the
// line has them. Closing drops DTR and releases both locks.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "comm/QLTime.h"

class TQLSerialLine {
public:
  TQLSerialLine() = default;
  ~TQLSerialLine() { Close(); }
  TQLSerialLine(const TQLSerialLine&) = delete;
  TQLSerialLine& operator=(const TQLSerialLine&) = delete;

  // Where UUCP lock files live ("/var/lock"); empty: no lock file.
  void SetLockDirectory(std::string directory) { lockDirectory_ = std::move(directory); }
  // Empty when the line is open and ours, else why not.
  std::string Open(const std::string& path, int speed);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // False when the line has no DTR to set.
  bool SetDtr(bool on);
  // The carrier (DCD); none when the line cannot tell.
  std::optional<bool> Carrier() const;

  enum class TIo : uint8_t { Done, Woken, TimedOut, Failed };
  // Writes all of `bytes` by `deadline`, unless `wakeFd` becomes readable.
  TIo Write(std::string_view bytes, int wakeFd, TQLTime deadline);
  // Waits until there is input, `wakeFd` is readable or `deadline` passed;
  // Done with the bytes read (none at the deadline), Failed when the
  // line hung up or broke.
  TIo Read(std::string& bytes, int wakeFd, TQLTime deadline);
  // Discards what is queued in both directions.
  void Flush();

  // The UUCP lock file's name for the device `path` (symbolic links
  // resolved): "LCK..ttyS0"; "LCK..pts_3" for /dev/pts/3.
  static std::string LockName(const std::string& path);

private:
  std::string Lock(const std::string& device);

  std::string lockDirectory_ = "/var/lock";
  std::string lockFile_;
  int fd_ = -1;
};
