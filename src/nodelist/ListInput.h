#pragma once
// Reading list and difference files, which come from outside: never more
// than the limits allow. A file is read only up to one byte beyond its
// limit, so a huge file costs no more memory than an acceptable one, and
// nothing is reserved for what a file claims to hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct TListLimits {
  uint64_t MaxBytes = uint64_t{50} << 20;  // a list or difference file
  size_t MaxEntries = 500000;              // entries of all lists together
  // A new list with less than half the entries of the one it replaces is
  // taken without asking (the user said so on the command line).
  bool AcceptShrink = false;
};

enum class TListRead { Ok, Unreadable, TooLarge };

// The whole of `file` into `bytes`, or TooLarge as soon as it has more than
// `maxBytes`.
TListRead ReadListFile(const std::filesystem::path& file, uint64_t maxBytes, std::string& bytes);

// The lines of a file one after the other, each with its line end, read in
// blocks; at most `maxBytes` of the file are read, more make TooLarge().
class TFileLines {
public:
  TFileLines(const std::filesystem::path& file, uint64_t maxBytes);
  ~TFileLines();
  TFileLines(const TFileLines&) = delete;
  TFileLines& operator=(const TFileLines&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The next line including its LF (valid until the next call); false at
  // the end, after a read error or beyond the limit.
  bool Next(std::string_view& line);
  bool TooLarge() const { return tooLarge_; }
  bool Failed() const { return failed_; }

private:
  bool Fill();

  int fd_ = -1;
  uint64_t maxBytes_, read_ = 0;
  std::string buffer_, line_;
  size_t pos_ = 0;
  bool tooLarge_ = false, failed_ = false, end_ = false;
};
