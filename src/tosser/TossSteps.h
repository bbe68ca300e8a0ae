#pragma once
// Steps of the import that other subsystems supply: TIC processing, the
// import filters and the area-list import of the area manager. The import
// calls a step only when it is set.
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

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
  virtual void ProcessTics(const std::filesystem::path& inbound, const TReportLine& report, std::stop_token stop) = 0;
};

// Runs after the messages are stored, in the import's thread, so it never
// works on the inbound at the same time as the import (the nodelist update).
class TAfterTossStep {
public:
  virtual ~TAfterTossStep() = default;
  // `view` is where the area list may be changed (a missing REPORT area).
  virtual void AfterToss(TTossView& view, const TReportLine& report, std::stop_token stop) = 0;
};

// What the filters did with one message.
struct TFilterOutcome {
  bool Kill = false;    // the message is not stored in its target area
  bool Copied = false;  // a matching filter copied it elsewhere
};

class TImportFilterStep {
public:
  virtual ~TImportFilterStep() = default;
  // Called at the start of every run.
  virtual void ResetHits() = 0;
  virtual TFilterOutcome Apply(TMail& mail, const std::string& areaName) = 0;
  // Name and hit count of every filter that matched in this run, in list order.
  virtual std::vector<std::pair<std::u16string, int>> Hits() const = 0;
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
