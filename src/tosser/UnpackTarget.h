#pragma once
// The destination directory of one unpacking. Every name from an archive is
// reduced to its last component (after "/" or "\") made safe, so nothing is
// ever placed outside the directory. Files are created or moved in without
// replacing an existing file: a taken name gets a counter before its
// extension (NAME_1.EXT, NAME_2.EXT ...), and no question is asked. Until
// Commit(), every file placed is removed again when the target goes away, so
// a failed unpacking leaves nothing behind that a retry would place twice.
#include <filesystem>
#include <string>
#include <string_view>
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
  // Keeps the files placed so far.
  void Commit() { placed_.clear(); }
  // The files placed and not yet committed, in order.
  const std::vector<std::filesystem::path>& Placed() const { return placed_; }

  // The single safe file name an archive entry name stands for.
  static std::string EntryFileName(std::string_view entryName);

private:
  // Tries `place` with the entry's name and then its counted variants until
  // it does not fail with EEXIST; returns the path placed.
  template <class TPlace>
  std::filesystem::path PlaceUnique(std::string_view entryName, const char* action, TPlace place);

  std::filesystem::path directory_;
  std::vector<std::filesystem::path> placed_;
};
