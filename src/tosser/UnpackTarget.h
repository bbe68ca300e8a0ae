#pragma once
// The destination directory of one unpacking. Every name from an archive is
// reduced to its last component (after "/" or "\") made safe, so nothing is
// ever placed outside the directory. Files are created or moved in without
// replacing an existing file: a taken name gets a counter before its
// extension (NAME_1.EXT, NAME_2.EXT ...), and no question is asked; each
// counter is tried at most once per target, so any number of copies of one
// name are placed in time linear in their number. Until
// Commit(), every file placed is removed again when the target goes away, so
// a failed unpacking leaves nothing behind that a retry would place twice.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TUnpackTarget {
public:
  explicit TUnpackTarget(std::filesystem::path directory);
  ~TUnpackTarget();
  TUnpackTarget(const TUnpackTarget&) = delete;
  TUnpackTarget& operator=(const TUnpackTarget&) = delete;

  const std::filesystem::path& Directory() const { return directory_; }

  // Creates a new empty file for the archive entry `entryName` and returns
  // its descriptor, open for writing; the caller closes it. EUnpackError
  // when no file can be created.
  int CreateFile(std::string_view entryName);
  // Moves the regular file `file` (on the same file system) into the
  // directory under the name of the entry `entryName`.
  void MoveIn(const std::filesystem::path& file, std::string_view entryName);
  // Keeps the files placed so far, once they and their names are on disk.
  // EUnpackError (and nothing kept) when the file system cannot write them.
  void Commit();
  // The files placed and not yet committed, in order.
  const std::vector<std::filesystem::path>& Placed() const { return placed_; }

  // The single safe file name an archive entry name stands for.
  static std::string EntryFileName(std::string_view entryName);

private:
  // Tries `place` with the entry's name and then its counted variants not
  // tried before until it does not fail with EEXIST; returns the path placed.
  template <class TPlace>
  std::filesystem::path PlaceUnique(std::string_view entryName, const char* action, TPlace place);

  std::filesystem::path directory_;
  std::vector<std::filesystem::path> placed_;
  // Per safe name: the first counter not yet tried.
  std::unordered_map<std::string, uint64_t> nextCounter_;
};
