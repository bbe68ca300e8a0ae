#pragma once
// A file of an area opened for positioned reads and writes. Every failing
// system call throws EIoError naming the file; a read past the end is
// reported as such, never filled with guesses.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class TAreaFile {
public:
  enum class TMode { Read, ReadWrite, Create };

  // Create makes a new, empty file (an existing one is truncated).
  TAreaFile(std::filesystem::path file, TMode mode);
  ~TAreaFile();
  TAreaFile(const TAreaFile&) = delete;
  TAreaFile& operator=(const TAreaFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  uint64_t Size() const;
  // Reads exactly `size` bytes at `pos`; false when the file ends before.
  bool ReadAt(uint64_t pos, void* data, size_t size) const;
  std::vector<uint8_t> ReadAll() const;
  void WriteAt(uint64_t pos, const void* data, size_t size);
  void Truncate(uint64_t size);
  // Starts writing [pos, pos + size) to the disk without waiting, so a
  // later Sync finds the work mostly done.
  void StartWriteback(uint64_t pos, size_t size);
  void Sync();

private:
  std::filesystem::path path_;
  int fd_ = -1;
};
