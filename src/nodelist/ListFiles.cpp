/*
 * Finds and names the day-numbered files "base.NNN" of a list directory. DayOf is the only parser
 * of such names. The directory scans use error codes, so a directory that cannot be opened or read
 * yields the files found so far instead of throwing. The other helpers do the day arithmetic of
 * weekly lists across the turn of the year.
 */
#include "nodelist/ListFiles.h"

#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The day of "base.NNN", or -1 for any other name.
int DayOf(const std::string& name, const std::string& base) {
  // The name must be the base, a dot and exactly three more characters: with base "NODELIST",
  // "nodelist.007" gives 7 and "NODELIST.07" gives -1.
  if (name.size() != base.size() + 4 || name[base.size()] != '.' ||
      !SameIgnoringCase(std::string_view(name).substr(0, base.size()), base))
    return -1;
  int day = 0;
  for (size_t i = base.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    day = day * 10 + (name[i] - '0');
  }
  return day;
}
}  // namespace

bool IsDayFileName(const std::string& name, const std::string& base) { return DayOf(name, base) >= 0; }

std::vector<TNumberedFile> NumberedFiles(const fs::path& dir, const std::string& base) {
  std::vector<TNumberedFile> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const int day = DayOf(it->path().filename().string(), base);
    // When the entry's type cannot be read, is_regular_file(ec) returns false, so the file is
    // skipped.
    if (day >= 0 && it->is_regular_file(ec)) files.push_back({day, it->path()});
  }
  return files;
}

std::optional<TNumberedFile> NewestListFile(const fs::path& dir, const std::string& base) {
  std::optional<TNumberedFile> newest;
  for (TNumberedFile& file : NumberedFiles(dir, base))
    if (!newest || file.Day > newest->Day) newest = std::move(file);
  return newest;
}

fs::path FindInDirectory(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // The exact name is tried first. When no name matches, the path returned is one that was just
  // found not to exist.
  if (fs::exists(dir / name, ec)) return dir / name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
  return dir / name;
}

std::string DayFileName(const std::string& base, int day) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", day % 1000);
  return base + "." + number;
}

int NextDayNumber(int day, int daysOfPreviousYear) {
  const int next = day + 7;
  // Day 362 after a 365-day year gives 369, which wraps to 4.
  return next > daysOfPreviousYear ? next - daysOfPreviousYear : next;
}

// With lo 3 and hi 360, 8 is below 357, so the answer is 3 because the list wrapped. With lo 100
// and hi 107, 358 is not below 7, so the answer is 107.
int YoungerDay(int lo, int hi) { return lo + 365 - hi < hi - lo ? lo : hi; }

int DaysOfPreviousYear() {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  return (today.year() - years(1)).is_leap() ? 366 : 365;
}
