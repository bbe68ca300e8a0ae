#pragma once
// Finding area names and descriptions in the area lists that uplinks'
// robots send, by the three numbers of an uplink's layout: the column where
// names start, the column where descriptions start (0: none) and the line
// of the description relative to the name's line. Columns are 1-based.
//
// Names are outside input: only names that can name an area are returned
// (CheckNewAreaName); the others are skipped with a log line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TAreaListLayout {
  int NameColumn = 1;
  int DescColumn = 0;
  int DescLine = 0;
};

struct TListedArea {
  std::string Name;  // upper case (ASCII letters), one byte a character
  std::u16string Description;
  friend bool operator==(const TListedArea&, const TListedArea&) = default;
};

// ASCII letters upper-cased: how area names are kept and compared.
std::string UpperAreaName(std::string name);
// A name (or any text of the older list form) as wide text: Windows-1252.
std::u16string AreaNameText(std::string_view bytes);
// Whether the name can name an area (CheckNewAreaName).
bool UsableAreaName(std::string_view name);

// The name beginning at `column` of `line`: it starts with a digit or ASCII
// letter that follows no digit or letter, runs over the characters of the
// name set (digits, ASCII letters, ! % & - . / \ _ and the section sign,
// each judged by the low 8 bits of its code), has at least 2 characters and
// ends at the line end, a blank or control character, "," or ";".
std::optional<std::string> ParseAreaName(std::u16string_view line, int column);

// The name on line `i` and its description from line i + DescLine, which
// must exist, be non-empty, and be neither a kludge nor an "AREA:" line;
// the description is that line from DescColumn on, without surrounding blanks.
std::optional<TListedArea> ParseAreaLine(const std::vector<std::u16string>& lines, size_t i,
                                         const TAreaListLayout& layout);

// Every area of the text in the order found, each name once (its first
// line wins).
std::vector<TListedArea> ParseAreaList(const std::vector<std::u16string>& lines, const TAreaListLayout& layout);
