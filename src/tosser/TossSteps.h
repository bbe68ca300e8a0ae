#pragma once
// Steps of the import that other subsystems supply: TIC processing, the
// import filters and the area-list import of the area manager. The import
// calls a step only when it is set.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TArea;
class TAreaListOwner;
class TMail;
class TTossView;

// Adds a line (without its time stamp) to the import's report.
using TReportLine = std::function<void(const std::u16string& text)>;

// Processes the "*.TIC" files of the inbound before any bundle is unpacked.
class TTicStep {
public:
  virtual ~TTicStep() = default;
  // True when the inbound holds TIC files to process.
  virtual bool HasTics(const std::filesystem::path& inbound) const = 0;
  // `fromUnprotected`: the inbound is that of callers without a password.
  virtual void ProcessTics(const std::filesystem::path& inbound, bool fromUnprotected, const TReportLine& report,
                           std::stop_token stop) = 0;
};

// Runs after the messages are stored, in the import's thread, so it never
// works on the inbound at the same time as the import (the nodelist update).
class TAfterTossStep {
public:
  virtual ~TAfterTossStep() = default;
  // `view` is where the area list may be changed (a missing REPORT area).
  // Whether the step did or failed anything: otherwise its report lines are
  // routine and no reason to post the import's report.
  virtual bool AfterToss(TTossView& view, const TReportLine& report, std::stop_token stop) = 0;
};

// What the filters may ask of the run that applies them (the import or the
// export), on that run's thread.
class TFilterHost {
public:
  virtual ~TFilterHost() = default;
  // The area named `name` in the area list, or null.
  virtual TArea* FindArea(std::string_view name) = 0;
  // Creates the internal area `name` (on the owner's thread); null when it
  // cannot be made.
  virtual TArea* CreateArea(std::string_view name) = 0;
  // Runs `change` on the thread that owns the configuration lists and waits.
  virtual void RunOnOwnerThread(const std::function<void()>& change) = 0;
};

// What the filters did with one message.
struct TFilterOutcome {
  bool Kill = false;    // the message is not stored in its target area
  bool Copied = false;  // a matching filter copied it elsewhere
  // Messages the filters made (copies, answers) and the area each goes to;
  // the run stores them after the message itself.
  std::vector<std::pair<TArea*, std::unique_ptr<TMail>>> Made;
  // Lines for the run's report: a filter that failed (the message then goes
  // on unfiltered) or an action that could not be done.
  std::vector<std::u16string> Report;
};

// The import or the export filters.
class TFilterStep {
public:
  virtual ~TFilterStep() = default;
  // Called at the start of every run.
  virtual void ResetHits() = 0;
  // Applies every filter in list order to `mail`, which goes to `target`.
  virtual TFilterOutcome Apply(TMail& mail, const TArea& target, TFilterHost& host) = 0;
  // Name and hit count of every filter that matched in this run, in list order.
  virtual std::vector<std::pair<std::u16string, int>> Hits() const = 0;
  // Lines for the end of the run's report: what the filters left undone
  // in this run as a whole (answers beyond the run's limit).
  virtual std::vector<std::u16string> Undone() const = 0;
};

// Recognises a netmail from an uplink's robot that carries an area list.
struct TArealistImport {
  std::u16string UplinkName;
  int NewAreas = 0;  // areas that were new to the area manager
};

class TArealistStep {
public:
  virtual ~TArealistStep() = default;
  // Imports the area list when the message is one (sender address, robot
  // name and subject of an uplink); no value when it is not one. Changes to
  // what the owner's windows show run through `owner`.
  virtual std::optional<TArealistImport> TryImport(const TMail& mail, TAreaListOwner& owner) = 0;
};
