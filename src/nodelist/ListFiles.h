#pragma once
// The names of list and difference files in the list directory: base name,
// ".", and a day of the year written with exactly three digits
// ("NODELIST.007"). The base name is matched ignoring ASCII case, since
// unpacked archives often carry lower-case names.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TNumberedFile {
  int Day = 0;
  std::filesystem::path Path;
};

// True for a name `base`.NNN (three digits).
bool IsDayFileName(const std::string& name, const std::string& base);
// The files of `dir` named `base`.NNN, in directory order.
std::vector<TNumberedFile> NumberedFiles(const std::filesystem::path& dir, const std::string& base);
// The one of them with the largest day number.
std::optional<TNumberedFile> NewestListFile(const std::filesystem::path& dir, const std::string& base);
// The file of `dir` whose name equals `name` ignoring ASCII case; `dir` /
// `name` itself when there is none.
std::filesystem::path FindInDirectory(const std::filesystem::path& dir, const std::string& name);

// "NODELIST" and 7 give "NODELIST.007".
std::string DayFileName(const std::string& base, int day);
// The day number of the next weekly list after `day`: day + 7, wrapped
// past the end of the year when it exceeds `daysOfPreviousYear` (the list
// of the last days of a year is followed early in the next one).
int NextDayNumber(int day, int daysOfPreviousYear);
// Of two day numbers lo < hi of one list, the younger: hi, unless the list
// wrapped past the end of the year (lo + 365 - hi < hi - lo).
int YoungerDay(int lo, int hi);
// The days of the calendar year before the one the system clock is in.
int DaysOfPreviousYear();
