#pragma once
// Atomic replacement of a file: the new content goes to a temporary file in
// the same directory, is flushed to the disk, renamed over the target and the
// directory is flushed too. A crash at any moment leaves either the old file
// or the complete new one; the old file is never deleted first.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/Errors.h"

// A failed system call on a file; the text names the file and the cause.
class EIoError : public EHarbinet {
public:
  EIoError(const std::string& action, const std::filesystem::path& file, int errorNumber);
  // A refusal that is no system error (ErrorNumber() is 0).
  EIoError(const std::string& action, const std::filesystem::path& file, const std::string& reason);
  int ErrorNumber() const { return errorNumber_; }

private:
  int errorNumber_;
};

// Collects the new content of `target` in a temporary file. Commit() makes it
// the target; destroying the object without Commit() removes the temporary
// file and leaves the target untouched.
class TAtomicFile {
public:
  // `temp` names the temporary file. Empty picks a unique name beside the
  // file `target` leads to: a symbolic link is written through, so the link
  // stays and the file it points to is replaced; a target that is neither a
  // plain file nor missing (a device, pipe, directory) is refused.
  explicit TAtomicFile(std::filesystem::path target, std::filesystem::path temp = {}, mode_t mode = 0644);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void Commit();

private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

// Writes `bytes` as the whole new content of `file` (through a symbolic
// link to its target), atomically.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0644);

// Flushes a directory's entries (after a create, rename or delete in it).
void SyncDirectory(const std::filesystem::path& directory);
