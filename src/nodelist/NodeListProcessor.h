#pragma once
// TNodeListProcessor: brings the configured lists up to date and compiles
// them into the index. Every step reports what it did through the log
// callback, in the current language.
//
// A list file is only ever replaced by a complete, verified one: a
// difference file is applied line by line into a temporary file, which
// becomes the new list (sync, rename) only when its check value is right
// and it keeps within the limits; on any failure the old list stays as it
// was. List text is outside input: a line that cannot be read is skipped
// and named in the log, and no file is read beyond the limits (TListLimits).
//
// A new list, by a difference file or as a younger full list, that has less
// than half the entries of the list it follows is taken only when the limits
// say so or the user answers the question (UserNotifier) with yes. A new
// list or difference file that is refused is set aside (SetSetAside), so the
// last good list stays the newest one. The index is replaced only when
// every list that exists was read whole; otherwise the previous one stays.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nodelist/ListInput.h"
#include "nodelist/ListParser.h"
#include "nodelist/NLData.h"

class TNodelistLookup;

// What applying the waiting difference files came to.
enum class TDiffOutcome { NothingToDo, AllApplied, AllFailed, Mixed };

class TNodeListProcessor {
public:
  using TLog = std::function<void(const std::u16string&)>;
  // Moves a refused file out of the list directory; returns where it went
  // (for the log). Throws EIoError.
  using TSetAside = std::function<std::string(const std::filesystem::path&)>;

  TNodeListProcessor(TNLList lists, std::filesystem::path listDir, std::filesystem::path indexDir, TLog log);

  // Reopened after a compilation (at its next EndUse when in use).
  void SetReader(TNodelistLookup* reader) { reader_ = reader; }
  // The day count of the year before the current one, for the names of
  // next week's files; the system clock's by default.
  void SetDaysOfPreviousYear(int days) { daysOfPreviousYear_ = days; }
  void SetLimits(const TListLimits& limits) { limits_ = limits; }
  // Without it, a refused file stays where it is.
  void SetSetAside(TSetAside setAside) { setAside_ = std::move(setAside); }

  // Retires the older of exactly two numbered full lists of a base name to
  // base.OLD, unless the younger is refused; true when a list got a new
  // full list.
  bool CheckNewLists();
  // Applies the waiting difference files, week after week.
  TDiffOutcome ApplyDiffs();
  // Compiles the newest file of every list into a new index. True when
  // every list was read and the index written.
  bool Compile();
  // True when a new list or difference file was refused since creation.
  bool RefusedAny() const { return refusedAny_; }

private:
  // Why a list cannot be taken; Ok when it can.
  enum class TRefusal { Ok, Unreadable, TooLarge, TooManyEntries };
  // A list file to read: where it is, and the name the log gives it.
  struct TListFile {
    std::filesystem::path Path;
    std::string Name;
  };
  // Reads a list within the limits into `text` and its entries (after
  // those already in `entries`), and names a refusal in the log.
  TRefusal ReadList(const TListFile& file, const TListInfo& list, bool points, std::string& text,
                    std::vector<TNLEntry>& entries, TParseReport& report) const;
  // The number of entries of a list, or none when it cannot be taken.
  std::optional<size_t> CountEntries(const TListFile& file, const TListInfo& list, bool points) const;
  // True when `after` entries may follow `before` ones (asks when it shrinks
  // by more than half).
  bool MayShrink(size_t before, size_t after, const std::string& name) const;
  // True when the new list `file` may follow the list `previous`.
  bool Acceptable(const TListFile& file, const TListFile& previous, const TListInfo& list, bool points) const;
  // Counts a refused file and moves it out of the way.
  void SetAside(const std::filesystem::path& file);
  TDiffOutcome ApplyNextDiff(const TListInfo& list, bool points);
  TDiffOutcome ApplyDiffsOf(const TListInfo& list, bool points);
  void Log(std::string_view key, const std::vector<std::string>& args = {}) const;
  bool CheckName(const std::string& base) const;

  TNLList lists_;
  std::filesystem::path listDir_, indexDir_;
  TLog log_;
  TNodelistLookup* reader_ = nullptr;
  int daysOfPreviousYear_;
  TListLimits limits_;
  TSetAside setAside_;
  bool refusedAny_ = false;
};

// The combined result of difference files: `total` so far (NothingToDo at
// the start) with the result of one more list.
TDiffOutcome CombineDiffResults(TDiffOutcome total, TDiffOutcome next);
