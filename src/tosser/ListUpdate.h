#pragma once
// The nodelist update: brings the compiled index up to date from list and
// difference archives ("NODELIST.Z61", "NODEDIFF.A12" ...) found in the
// inbound, the list directory and the lists' file areas in the file base.
// Each archive is unpacked into the list directory, then new full lists are
// taken, difference files applied and the index compiled (TNodeListProcessor).
//
// What it takes and leaves:
// - A pattern must begin with its list's base name and never takes a mail
//   bundle, packet, TIC or flow file, so mail stays for the import.
// - Only an inbound archive is deleted after unpacking. One in the list
//   directory or the file base stays for the user and is remembered as done
//   (by path, size and time) in ListUpdateDoneFile of the list directory.
// - A list archive holds one list: at most MaxListArchiveFiles files, of
//   which only those named like the list of its pattern ("NODELIST.061"
//   for "NODELIST.Z??") are taken; it unpacks to at most twice the list
//   size limit. An archive beyond that is refused like a damaged one.
// - A damaged archive is tried once: from the inbound it is set aside below
//   "Refused", elsewhere it is remembered as done. Lists and difference
//   files the compiler refuses (TNodeListProcessor) are set aside there too.
// - The caller keeps the import away meanwhile (InboundMutex or the
//   import's own thread); a stop request ends the run before the next
//   archive or step.
#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "core/FidoAddr.h"
#include "nodelist/ListInput.h"
#include "nodelist/NLData.h"
#include "tosser/TossSteps.h"

class TPckList;
class TAreaList;
struct TSettings;

inline constexpr std::string_view ListUpdateDoneFile = "ListUpdate.done";
inline constexpr size_t MaxListArchiveFiles = 8;

struct TListUpdateConfig {
  TNLList Lists;
  std::filesystem::path Inbound, ListDir, IndexDir, Filebase;
  TListLimits Limits;
};

// The limits the settings give ("Automatic" MaxListMB, MaxListEntries).
TListLimits ListLimitsOf(const TSettings& settings);

struct TListUpdateResult {
  bool Unpacked = false;  // an archive was unpacked
  bool Compiled = false;  // the index was compiled
  // False when an archive could not be unpacked, a difference file failed
  // or a list that exists could not be compiled.
  bool Complete = true;
};

class TListUpdate {
public:
  using TLog = std::function<void(const std::u16string&)>;

  TListUpdate(TListUpdateConfig config, const TPckList* packers, TLog log);

  // Unpacks, applies and compiles when a new list or a difference file came
  // in, or always when `forced`.
  TListUpdateResult Run(bool forced, std::stop_token stop = {});

private:
  void UnpackAll(const std::string& pattern, const std::string& base, const std::string& area, std::stop_token stop);
  void UnpackFrom(const std::filesystem::path& directory, const std::string& pattern, const std::string& base,
                  bool inbound, std::stop_token stop);
  // True when the archive was unpacked and its files named like the list
  // `base` moved into the list directory.
  bool Unpack(const std::filesystem::path& archive, const std::string& base, std::stop_token stop);
  // The files of the work directory `work` that name the list `base`;
  // none (and the reason logged) when the archive is refused.
  std::vector<std::filesystem::path> ListFilesOf(const std::filesystem::path& work,
                                                 const std::filesystem::path& archive, const std::string& base);
  void SetAside(const std::filesystem::path& archive);
  // Moves `file` below the inbound's "Refused"; returns its place there.
  std::string MoveToRefused(const std::filesystem::path& file);
  void Log(std::string_view key, const std::vector<std::string>& args = {});
  void LoadDone();
  void SaveDone();
  bool IsDone(const std::filesystem::path& archive) const;
  void MarkDone(const std::filesystem::path& archive);

  TListUpdateConfig config_;
  const TPckList* packers_;
  TLog log_;
  TListUpdateResult result_;
  std::map<std::string, std::pair<uintmax_t, int64_t>> done_;  // path: size and change time
};

// The update as the step after every import: its lines go into the
// import's report and, when it did anything and `PostReport` is set, into a
// report message "Nodelist Update Log" in the REPORT area; a compiled
// index is told to the user ("MSG_ListsUpdated").
struct TListUpdateStepConfig {
  TListUpdateConfig Update;
  const TPckList* Packers = nullptr;
  TAreaList* Areas = nullptr;
  bool PostReport = true;
  TFidoAddr ReportAddress;  // the user's own address
};

// One update with its report, after an import (not `forced`) or on the
// user's command (`forced`: the index is compiled in any case). Each line
// goes to `report` without its time stamp; the report message carries the
// stamped lines. The caller holds the inbound's lock.
TListUpdateResult RunListUpdateWithReport(const TListUpdateStepConfig& config, bool forced, TTossView& view,
                                          const TReportLine& report, std::stop_token stop);

class TListUpdateStep : public TAfterTossStep {
public:
  explicit TListUpdateStep(TListUpdateStepConfig config) : config_(std::move(config)) {}
  bool AfterToss(TTossView& view, const TReportLine& report, std::stop_token stop) override;

private:
  TListUpdateStepConfig config_;
};
