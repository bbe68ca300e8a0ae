#pragma once
// One export of the mail waiting to be sent, in three passes: echomail
// through each area's uplink, netmail through the uplinks, crash netmail one
// packet per message straight to its destination node, each message by the
// rule of ExportRouting.h. Packets go into the outbound
// and are listed in the destination's flow file (deleted after sending);
// attached files are listed as they are.
//
// Mail is never lost and never silently stays behind:
// - A message is marked sent only after its packet is completely on the
//   disk, has been through the packet processor and is listed in the flow
//   file; any failure before that leaves it unsent and is reported.
// - The destination's busy flag is held while its packet and flow file are
//   written; when another program holds it past the wait, the mail waits
//   for the next run (reported).
// - Mail that no active uplink can route is reported message by message.
// - The export filters see each message before it is packed; one whose
//   Unsent flag they clear is not packed, and the flags they change are
//   stored. What they make (copies, answers) is stored after the area pass,
//   once its lock is given back: each target's lock is waited for up to
//   CopyLockDeadline, a busy target is tried again at the end of the run,
//   and a copy that still cannot be stored is reported as a failure.
// Succeeded() is false whenever mail that was waiting stayed unsent or a
// copy made by a filter was not stored.
#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "tosser/ExportJournal.h"
#include "tosser/ExportRouting.h"
#include "tosser/ExportView.h"

class TArea;
class TAreaList;
struct TMailHeader;
class TDupeChecker;
class TFilterStep;
class TMail;
class TOutbound;
class TOutPacket;

struct TExportConfig {
  std::filesystem::path Outbound;
  uint16_t Zone = 2;  // served by the outbound directory itself
  std::vector<TExportUplink> Uplinks;  // in list order: areas name them by position
  // The report message is posted only when mail was exported or an error
  // left some unsent.
  bool ReportExport = true;
  // A run without a watcher (a command): its report is stored as read
  // unless the run failed.
  bool ReportRead = false;
  TFidoAddr ReportAddress;
  std::chrono::milliseconds AreaLockDeadline = std::chrono::minutes(5);
  // How long a node's busy flag held by another program is waited for.
  std::chrono::milliseconds BusyWait = std::chrono::seconds(10);
  // How long one try waits for the area a filter's copy goes to.
  std::chrono::milliseconds CopyLockDeadline = std::chrono::seconds(30);
};

struct TExportContext {
  TAreaList* Areas = nullptr;
  TDupeChecker* Dupes = nullptr;
  // The packet processor for export, run on each packet before it is listed.
  std::function<void(const std::filesystem::path& packet, std::stop_token stop)> ProcessPacket;
  // The export filters; none when null. Their lists stay unchanged while the run applies them.
  TFilterStep* Filters = nullptr;
  // Writes the configuration after filters made areas or changed the
  // address book (on the owner's thread; EHarbinet when it cannot). Unset:
  // the caller keeps them elsewhere.
  std::function<void()> SaveConfiguration;
};

class TExportRun {
public:
  TExportRun(TExportConfig config, TExportContext context, TExportView& view);
  ~TExportRun();
  // Runs the export; a stop request ends it between packets. An error that
  // ends the run early is a report line and a failed run.
  void Run(std::stop_token stop);
  const TExportCounters& Counters() const { return counters_; }
  const std::vector<std::u16string>& Report() const { return report_; }
  bool Succeeded() const { return failures_ == 0; }

private:
  struct TPicked;
  struct TMade;
  void RunPasses();
  void AddReport(std::string_view key, const std::vector<std::u16string>& args = {});
  void AddLine(const std::u16string& text);
  void Caption(std::string_view key, const std::vector<std::u16string>& args = {});
  void Failed(std::string_view key, const std::vector<std::u16string>& args);
  // Runs `pass` on `area` under its exclusive lock and open; 0 when it
  // cannot be had (reported).
  int WithArea(TArea& area, const std::function<int()>& pass);
  int LockedPass(TArea& area, const std::function<int()>& pass);
  // The message's way by the routing rule.
  TExportRoute RouteOf(const TArea& area, const TMailHeader& entry) const;
  // Exports what goes through uplink `uplink` (a position).
  int ExportArea(TArea& area, int uplink);
  int ExportCrashArea(TArea& area);
  // Applies the export filters to message `index`; false when it is not to be packed.
  bool Filtered(TArea& area, int index, TMail& mail);
  // Stores what the filters made; with `last` what cannot be stored now is
  // reported as lost, else it waits for the next call.
  void StoreMade(bool last);
  // Reads message `index` for the packet; false when it cannot be read or
  // the filters keep it back (reported).
  bool Pick(TArea& area, int index, TOutPacket& packet, std::vector<TPicked>& picked, bool echomail);
  // Writes the packet, lists it and marks the picked messages sent; false
  // when the mail stays unsent (reported).
  bool Send(TArea& area, TOutPacket& packet, const std::vector<TPicked>& picked, bool rememberDupes);
  // Clears Unsent and sets Sent; a file attach keeps only the file's name.
  static void MarkSent(TArea& area, int index);
  std::filesystem::path JournalDirectory() const;
  // Finishes what an export stopped between listing a packet and marking
  // its messages sent left in the journal.
  void FinishStoppedExport();
  // The unsent message of the journal's `message` in the open `area`; -1
  // when there is none.
  static int FindUnsent(const TArea& area, const TExportJournal::TMessage& message);
  void ReportUnrouted();
  void PostExportReport();

  TExportConfig config_;
  TExportContext context_;
  TExportView& view_;
  std::unique_ptr<TOutbound> outbound_;
  std::stop_token stop_;
  TExportCounters counters_;
  std::vector<std::u16string> report_;
  std::vector<TMade> made_;  // waiting to be stored
  bool configChanged_ = false;  // filters made areas or changed the address book
  int failures_ = 0;
  bool journalKept_ = false;  // marking sent failed; the journal waits for the next export
};
