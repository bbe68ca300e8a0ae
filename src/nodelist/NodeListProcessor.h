#pragma once
// TNodeListProcessor: brings the configured lists up to date and compiles
// them into the index. Every step reports what it did through the log
// callback, in the current language.
//
// A list file is only ever replaced by a complete, verified one: a
// difference file is applied in memory, and the new list is written
// (temporary file, sync, rename) only when its check value is right; on any
// failure the old list stays as it was. List text is outside input: a line
// that cannot be read is skipped and named in the log.
#include <filesystem>
#include <functional>
#include <string>

#include "nodelist/NLData.h"

class TNodelistLookup;

// What applying the waiting difference files came to.
enum class TDiffOutcome { NothingToDo, AllApplied, AllFailed, Mixed };

class TNodeListProcessor {
public:
  using TLog = std::function<void(const std::u16string&)>;

  TNodeListProcessor(TNLList lists, std::filesystem::path listDir, std::filesystem::path indexDir, TLog log);

  // Reopened after a compilation (at its next EndUse when in use).
  void SetReader(TNodelistLookup* reader) { reader_ = reader; }
  // The day count of the year before the current one, for the names of
  // next week's files; the system clock's by default.
  void SetDaysOfPreviousYear(int days) { daysOfPreviousYear_ = days; }

  // Retires the older of exactly two numbered full lists of a base name to
  // base.OLD; true when a list got a new full list.
  bool CheckNewLists();
  // Applies the waiting difference files, week after week.
  TDiffOutcome ApplyDiffs();
  // Compiles the newest file of every list into a new index. True when
  // every list was read and the index written.
  bool Compile();

private:
  TDiffOutcome ApplyNextDiff(const TListInfo& list);
  TDiffOutcome ApplyDiffsOf(const TListInfo& list);
  void Log(std::string_view key, const std::vector<std::string>& args = {}) const;
  bool CheckName(const std::string& base) const;

  TNLList lists_;
  std::filesystem::path listDir_, indexDir_;
  TLog log_;
  TNodelistLookup* reader_ = nullptr;
  int daysOfPreviousYear_;
};

// The combined result of difference files: `total` so far (NothingToDo at
// the start) with the result of one more list.
TDiffOutcome CombineDiffResults(TDiffOutcome total, TDiffOutcome next);
