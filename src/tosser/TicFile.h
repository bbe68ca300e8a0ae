#pragma once
// The TIC file: the text that travels with a file of a file area and names
// the area, the file and its description. Lines are a keyword, a blank and
// a value; keywords are read without regard to case, lines may end in
// CR LF or LF. Written lines end in CR LF, in the order hatching uses.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A TIC file longer than this is not read (real ones hold a few hundred bytes).
inline constexpr size_t TicMaxBytes = 64 * 1024;

struct TTicFile {
  std::string Area;
  std::string File;
  std::string Replaces;
  std::string Magic;
  std::string To, From, Origin;  // addresses as written
  std::optional<uint32_t> Crc;
  std::optional<uint64_t> Size;
  std::optional<int64_t> Date;
  // The short description and the long description's lines as read: the
  // text after the keyword, beginning with the separator that followed it.
  std::string Desc;
  std::vector<std::string> LDesc;
  std::string CreatedBy;
  // The systems the file passed, oldest first, and those that have it: the
  // values as they stand after "Path" and "Seenby".
  std::vector<std::string> Path;
  std::vector<std::string> Seenby;
  std::string Pw;

  // The description file's lines: the long description, or the short one
  // alone (an empty line when there is neither).
  std::vector<std::string> DescriptionLines() const;
};

// Reads the text of a TIC file. A Crc or Size that is no number stays unset
// (the file then fails its check).
TTicFile ParseTic(std::string_view text);

// The text hatching writes: Area, File, To, From, Origin, Crc (eight
// upper-case hexadecimal digits), Size, Date, Replaces and Magic when set,
// Desc (the first description line), one LDesc per description line,
// Created by, one Path and one Seenby line per entry, Pw when set.
// Description lines are written with one blank after the keyword.
std::string TicText(const TTicFile& tic, const std::vector<std::string>& description);

// A Path entry for the system `address` at `when`: the address, the
// seconds since 1970 and the same time in words, UTC
// ("2:5020/1042.7 1700000000 Tue Nov 14 22:13:20 2023 UTC").
std::string TicPathEntry(std::string_view address, int64_t when);

// The CRC-32 of a file's content, read block by block; none when it cannot
// be read.
std::optional<uint32_t> FileCrc32(const std::filesystem::path& file);
