#pragma once
// A file opened for reading only when it is a regular file: never through a
// symbolic link, and without waiting on a pipe or a device, so a name that
// leads elsewhere is refused instead of read.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

class TRegularFile {
public:
  explicit TRegularFile(const std::filesystem::path& path);
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  // False when the file is missing, unreadable or no regular file.
  bool IsOpen() const { return fd_ >= 0; }
  uint64_t Size() const { return size_; }
  // Reads up to `size` bytes from the position; 0 at the end, -1 on an error.
  ssize_t Read(char* buffer, size_t size);
  // Back to the start; false on an error.
  bool Rewind();

private:
  int fd_ = -1;
  uint64_t size_ = 0;
};
