#pragma once
// Where a protocol's files live. Protocols open every file through this
// interface: the disk in the program, memory in tests. A stream is used by
// one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/QLTime.h"

class TQLStream {
public:
  virtual ~TQLStream() = default;
  // Bytes read at the position into `buffer` (fewer at the end); −1 on an error.
  virtual int64_t Read(char* buffer, int64_t count) = 0;
  virtual bool Write(std::string_view bytes) = 0;
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
};

class TQLFileSystem {
public:
  virtual ~TQLFileSystem() = default;
  virtual bool Exists(const std::string& path) = 0;
  // Each gives none when the file cannot be opened: for reading and
  // writing at its start, as a new file (never over an existing one), for
  // reading.
  virtual std::unique_ptr<TQLStream> OpenForUpdate(const std::string& path) = 0;
  virtual std::unique_ptr<TQLStream> Create(const std::string& path) = 0;
  virtual std::unique_ptr<TQLStream> OpenForRead(const std::string& path) = 0;
  virtual std::optional<TQLDateTime> Date(const std::string& path) = 0;
  virtual void SetDate(const std::string& path, TQLDateTime date) = 0;
  // Gives `from` the name `to`; false when `to` exists (it is never
  // replaced) or the move fails.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // The bytes an unprivileged writer may still put on the file system
  // that holds `directory`; none when that cannot be told.
  virtual std::optional<int64_t> FreeSpace(const std::string& directory) = 0;
  // Puts the bytes and dates of the files on the disk before they are
  // named; false when one could not be. Where nothing outlives the process
  // or durability is not asked for, there is nothing to do.
  virtual bool Sync(const std::vector<std::string>& /*paths*/) { return true; }
  // Puts the names given in `directory` on the disk.
  virtual void SyncDirectory(const std::string& /*directory*/) {}
};

// The files of the local disk; paths are UTF-8. A file being written has
// its bytes handed to the disk in stretches as they come, so a sync at its
// end waits only for the last stretch.
class TQLDiskFiles : public TQLFileSystem {
public:
  bool Exists(const std::string& path) override;
  std::unique_ptr<TQLStream> OpenForUpdate(const std::string& path) override;
  std::unique_ptr<TQLStream> Create(const std::string& path) override;
  std::unique_ptr<TQLStream> OpenForRead(const std::string& path) override;
  std::optional<TQLDateTime> Date(const std::string& path) override;
  void SetDate(const std::string& path, TQLDateTime date) override;
  bool Rename(const std::string& from, const std::string& to) override;
  std::optional<int64_t> FreeSpace(const std::string& directory) override;
};
