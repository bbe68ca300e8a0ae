#pragma once
// The one door through which the engine changes files: the message base,
// the import (journal, inbound moves, backup), the export (packets, flow
// files, busy flags), compaction and every atomic replacement (the
// configuration among them) create, write, flush, rename and remove through
// Disk(). Reads stay plain system calls.
//
// Each call is the system call of the same name: it returns what that call
// returns and leaves errno as that call sets it, so callers keep their own
// error handling. The real disk is the default; a test installs another
// with TDiskOverride to watch the order of the steps, or to lose the power
// after any of them.
#include <filesystem>
#include <string>
#include <sys/types.h>

class TDisk {
public:
  virtual ~TDisk() = default;
  // open(2) for a file that may be created or written.
  virtual int Open(const std::filesystem::path& path, int flags, mode_t mode) = 0;
  // mkostemp(3) with O_CLOEXEC, then fchmod(2) to `mode`; `pattern` ends in
  // "XXXXXX" and receives the name made. On failure nothing is left.
  virtual int MakeTemp(std::string& pattern, mode_t mode) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
  virtual ssize_t WriteAt(int fd, const void* data, size_t size, off_t pos) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
  // fsync(2): the file's bytes and size reach the disk.
  virtual int Sync(int fd) = 0;
  // fdatasync(2): the same without the time stamps.
  virtual int SyncData(int fd) = 0;
  // fsync(2) of the directory: its entries (creates, renames, removes in
  // it) reach the disk.
  virtual int SyncDirectory(const std::filesystem::path& directory) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // link(2): a second name; an existing `to` is never replaced.
  virtual int Link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // unlink(2).
  virtual int Remove(const std::filesystem::path& path) = 0;
  // mkdir(2).
  virtual int CreateDirectory(const std::filesystem::path& path, mode_t mode) = 0;
};

// The local disk, through the plain system calls.
class TRealDisk : public TDisk {
public:
  int Open(const std::filesystem::path& path, int flags, mode_t mode) override;
  int MakeTemp(std::string& pattern, mode_t mode) override;
  ssize_t Write(int fd, const void* data, size_t size) override;
  ssize_t WriteAt(int fd, const void* data, size_t size, off_t pos) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  int SyncData(int fd) override;
  int SyncDirectory(const std::filesystem::path& directory) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Remove(const std::filesystem::path& path) override;
  int CreateDirectory(const std::filesystem::path& path, mode_t mode) override;
};

// The disk every file change of the process goes to.
TDisk& Disk();

// Makes `disk` the process's disk until its own end, then the one before
// is back. Install it while no worker writes; `disk` must outlive it.
class TDiskOverride {
public:
  explicit TDiskOverride(TDisk& disk);
  ~TDiskOverride();
  TDiskOverride(const TDiskOverride&) = delete;
  TDiskOverride& operator=(const TDiskOverride&) = delete;

private:
  TDisk* previous_;
};

// Creates `directory` and the missing directories above it, through Disk(),
// each flushed into its parent; an existing directory is no error. False
// with errno set on failure.
bool CreateDirectories(const std::filesystem::path& directory);
