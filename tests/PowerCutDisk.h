#pragma once
// A disk that can lose its power, for tests of what a crash leaves behind.
//
// It works on the real files under one directory. Every change is passed
// on to the real disk and counted; beside it the disk keeps what a power
// cut would leave: the content of each file as of its last flush, and the
// entries of each directory as of its last flush (what was there at the
// start counts as flushed). CutAfter(n) lets n changes through; every later
// one fails with EIO and does nothing, as on a disk that is gone (a failure
// the engine already handles; an exception would end the process where a
// destructor removes a temporary file). Restore() then turns the files
// under the directory into what the disk would hold after the cut: each
// directory holds exactly its flushed entries, each file its flushed
// content; a file whose name reached the disk but whose content never did
// is empty. Files keep their inodes, and unchanged ones their times, so
// whatever identifies a file by them sees the same file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/Disk.h"

class TPowerCutDisk : public TDisk {
public:
  explicit TPowerCutDisk(const std::filesystem::path& root)
      : root_(std::filesystem::canonical(root)), stash_(root_.string() + ".power-cut") {
    std::filesystem::create_directories(stash_);
    Snapshot(root_);
  }
  ~TPowerCutDisk() override {
    std::error_code ec;
    std::filesystem::remove_all(stash_, ec);
  }
  TPowerCutDisk(const TPowerCutDisk&) = delete;
  TPowerCutDisk& operator=(const TPowerCutDisk&) = delete;

  // The power goes after the `count`-th change since the start; -1: never.
  void CutAfter(long count) {
    std::lock_guard lock(mutex_);
    cutAfter_ = count;
  }
  long Operations() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  // Whether a change was refused because the power was gone.
  bool WasCut() const {
    std::lock_guard lock(mutex_);
    return refused_;
  }

  // The files under the root as the disk holds them after the cut. The
  // power stays off: nothing changes through this disk any more.
  void Restore() {
    namespace fs = std::filesystem;
    std::lock_guard lock(mutex_);
    cutAfter_ = done_;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && !it->is_symlink()) Keep(it->path());
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    Rebuild(root_);
  }

  int Open(const std::filesystem::path& path, int flags, mode_t mode) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::open(path.c_str(), flags, mode);
  }
  int MakeTemp(std::string& pattern, mode_t mode) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return real_.MakeTemp(pattern, mode);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::write(fd, data, size);
  }
  ssize_t WriteAt(int fd, const void* data, size_t size, off_t pos) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::pwrite(fd, data, size, pos);
  }
  int Truncate(int fd, off_t size) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::ftruncate(fd, size);
  }
  int Sync(int fd) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) contents_[st.st_ino] = ReadFile("/proc/self/fd/" + std::to_string(fd));
    return 0;
  }
  int SyncData(int fd) override { return Sync(fd); }
  int SyncDirectory(const std::filesystem::path& directory) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::canonical(directory, ec);
    if (ec) {
      errno = ec.value();
      return -1;
    }
    entries_[dir] = EntriesOf(dir);
    return 0;
  }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    Keep(to);
    return ::rename(from.c_str(), to.c_str());
  }
  int Link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::link(from.c_str(), to.c_str());
  }
  int Remove(const std::filesystem::path& path) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    Keep(path);
    return ::unlink(path.c_str());
  }
  int CreateDirectory(const std::filesystem::path& path, mode_t mode) override {
    std::lock_guard lock(mutex_);
    if (!Step()) return -1;
    return ::mkdir(path.c_str(), mode);
  }

private:
  // A directory entry: a file's inode, or 0 for a subdirectory.
  using TEntries = std::map<std::string, ino_t>;

  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static TEntries EntriesOf(const std::filesystem::path& dir) {
    TEntries entries;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode))
        entries[entry.path().filename().string()] = 0;
      else if (S_ISREG(st.st_mode))
        entries[entry.path().filename().string()] = st.st_ino;
    }
    return entries;
  }

  // Counts a change; false (errno EIO) when the power is gone.
  bool Step() {
    if (cutAfter_ >= 0 && done_ >= cutAfter_) {
      refused_ = true;
      errno = EIO;
      return false;
    }
    ++done_;
    return true;
  }

  void Snapshot(const std::filesystem::path& dir) {
    entries_[dir] = EntriesOf(dir);
    for (const auto& [name, inode] : entries_[dir]) {
      if (inode == 0)
        Snapshot(dir / name);
      else
        contents_[inode] = ReadFile(dir / name);
    }
  }

  // A second name for the file at `path`, so that its inode outlives the
  // removal or replacement that follows.
  void Keep(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const std::filesystem::path kept = stash_ / std::to_string(st.st_ino);
    if (!std::filesystem::exists(kept)) ::link(path.c_str(), kept.c_str());
  }

  void Rebuild(const std::filesystem::path& dir) {
    const auto found = entries_.find(dir);
    if (found == entries_.end()) return;
    for (const auto& [name, inode] : found->second) {
      const std::filesystem::path path = dir / name;
      if (inode == 0) {
        std::filesystem::create_directory(path);
        Rebuild(path);
        continue;
      }
      const std::filesystem::path kept = stash_ / std::to_string(inode);
      if (::link(kept.c_str(), path.c_str()) != 0) std::ofstream(path, std::ios::binary).flush();
      const auto content = contents_.find(inode);
      const std::string want = content == contents_.end() ? std::string() : content->second;
      if (ReadFile(path) != want) std::ofstream(path, std::ios::binary | std::ios::trunc) << want;
    }
  }

  mutable std::mutex mutex_;
  TRealDisk real_;
  std::filesystem::path root_, stash_;
  long done_ = 0;
  long cutAfter_ = -1;
  bool refused_ = false;
  std::map<std::filesystem::path, TEntries> entries_;  // flushed entries by directory
  std::map<ino_t, std::string> contents_;              // flushed content by inode
};

// The cut points that try a run of `operations` changes: after each of them
// (0: before the first), or for a long run `most` points spread evenly over
// it; the whole run is always the last.
inline std::vector<long> CutPoints(long operations, long most = 200) {
  std::vector<long> points;
  const long step = operations <= most ? 1 : (operations + most - 1) / most;
  for (long cut = 0; cut < operations; cut += step) points.push_back(cut);
  points.push_back(operations);
  return points;
}

// Runs `run(-1)` (no cut), which returns the operations it made, then
// `run(cut)` at each of CutPoints(operations, most), stopping at the first
// failure so one fault is not reported a hundred times.
template <typename TRun>
void RunAtEveryCut(TRun run, long most = 200) {
  const long operations = run(-1);
  ASSERT_GT(operations, 0);
  for (long cut : CutPoints(operations, most)) {
    run(cut);
    if (::testing::Test::HasFailure()) break;
  }
}
