#pragma once
// Files held in memory for protocol tests, by path. Opening a path named
// by FailOpen or FailCreate fails; FailSeek makes its streams refuse to
// move; FailRename makes moving it fail. Free space is unknown until
// SetFreeSpace. Every stream of a path shares the file's bytes. Each Sync
// is recorded with its paths; a file moved before it was synced is
// recorded too (after a crash its name could stand over a half file).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "comm/FileSystem.h"

class TQLMemoryFiles : public TQLFileSystem {
public:
  struct TFile {
    std::string Bytes;
    TQLDateTime Date{};
  };

  void Put(const std::string& path, std::string bytes, TQLDateTime date = {}) {
    files_[path] = std::make_shared<TFile>(TFile{std::move(bytes), date});
  }
  // The bytes of `path`; empty when there is no such file.
  std::string Bytes(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? std::string() : it->second->Bytes;
  }
  std::optional<TQLDateTime> DateOf(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? std::nullopt : std::optional(it->second->Date);
  }
  std::set<std::string> Paths() const {
    std::set<std::string> paths;
    for (const auto& [path, file] : files_) paths.insert(path);
    return paths;
  }
  void FailOpen(const std::string& path) { failOpen_.insert(path); }
  void FailCreate(const std::string& path) { failCreate_.insert(path); }
  void FailSeek(const std::string& path) { failSeek_.insert(path); }
  void FailRename(const std::string& path) { failRename_.insert(path); }
  void SetFreeSpace(std::optional<int64_t> bytes) { freeSpace_ = bytes; }
  void FailSync() { failSync_ = true; }
  std::vector<std::vector<std::string>> Syncs;
  std::vector<std::string> MovedUnsynced;

  bool Exists(const std::string& path) override { return files_.count(path) != 0; }
  std::unique_ptr<TQLStream> OpenForUpdate(const std::string& path) override { return Open(path); }
  std::unique_ptr<TQLStream> Create(const std::string& path) override {
    if (files_.count(path) || failCreate_.count(path)) return nullptr;
    Put(path, {});
    return Open(path);
  }
  std::unique_ptr<TQLStream> OpenForRead(const std::string& path) override { return Open(path); }
  std::optional<TQLDateTime> Date(const std::string& path) override { return DateOf(path); }
  void SetDate(const std::string& path, TQLDateTime date) override {
    if (files_.count(path)) files_[path]->Date = date;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (files_.count(to) || !files_.count(from) || failRename_.count(from)) return false;
    if (!synced_.count(from)) MovedUnsynced.push_back(from);
    files_[to] = files_[from];
    files_.erase(from);
    return true;
  }
  std::optional<int64_t> FreeSpace(const std::string& /*directory*/) override { return freeSpace_; }
  bool Sync(const std::vector<std::string>& paths) override {
    if (failSync_) return false;
    Syncs.push_back(paths);
    synced_.insert(paths.begin(), paths.end());
    return true;
  }

private:
  class TStream : public TQLStream {
  public:
    TStream(std::shared_ptr<TFile> file, bool canSeek) : file_(std::move(file)), canSeek_(canSeek) {}
    int64_t Read(char* buffer, int64_t count) override {
      int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, Size() - position_));
      file_->Bytes.copy(buffer, static_cast<size_t>(n), static_cast<size_t>(position_));
      position_ += n;
      return n;
    }
    bool Write(std::string_view bytes) override {
      if (static_cast<int64_t>(file_->Bytes.size()) < position_) file_->Bytes.resize(static_cast<size_t>(position_));
      file_->Bytes.replace(static_cast<size_t>(position_), bytes.size(), bytes);
      position_ += static_cast<int64_t>(bytes.size());
      return true;
    }
    bool Seek(int64_t position) override {
      if (!canSeek_) return false;
      position_ = position;
      return true;
    }
    int64_t Position() const override { return position_; }
    int64_t Size() const override { return static_cast<int64_t>(file_->Bytes.size()); }

  private:
    std::shared_ptr<TFile> file_;
    bool canSeek_;
    int64_t position_ = 0;
  };

  std::unique_ptr<TQLStream> Open(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end() || failOpen_.count(path)) return nullptr;
    return std::make_unique<TStream>(it->second, failSeek_.count(path) == 0);
  }

  std::map<std::string, std::shared_ptr<TFile>> files_;
  std::set<std::string> failOpen_, failCreate_, failSeek_, failRename_, synced_;
  bool failSync_ = false;
  std::optional<int64_t> freeSpace_;
};
