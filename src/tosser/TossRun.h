#pragma once
// One import of the inbound into the message base: TIC files, bundles,
// packets, duplicates, new areas, personal mail, area lists and filters,
// then every area stored once under its exclusive lock, then the totals and
// the report message.
//
// Nothing is lost and nothing is stored twice:
// - A bundle or packet leaves the inbound (for "Backup") only after every
//   message from it is stored, the duplicate keys are saved and the
//   configuration lists every area the import created; the backup of the
//   previous import is emptied only then.
// - Duplicate keys are remembered only for messages that were stored.
// - The journal (TTossJournal, in the message base directory) lets the next
//   import finish one that was killed or could not store: messages already
//   stored are not stored again, and files already done are only moved.
// - Messages are stored in bounded batches (TTossBatch) while packets are
//   read one message at a time, so memory does not grow with the inbound.
// - Bundles are unpacked into their own directory below the inbound's work
//   directory, so equal packet names from different bundles both arrive.
// - Missing BAD and DUPES areas are created (and UNPROTECTED, when chosen
//   for mail without a password); new areas only for packets whose origin
//   is a configured uplink (FindUplink), never for mail without a password.
// - Every file left in the inbound because of an error is named in
//   LeftInInbound(), and the run then did not succeed.
// - A damaged packet gives the messages it holds whole; once they are
//   stored it is kept in DamagedDirName (never emptied) and named in
//   Damaged() with what it lost, and the run did not succeed.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/FidoAddr.h"
#include "core/InboundNames.h"
#include "msgbase/model/Mail.h"
#include "tosser/DupeChecker.h"
#include "tosser/NewAreaBudget.h"
#include "tosser/TossBatch.h"
#include "tosser/TossJournal.h"
#include "tosser/TossRecovery.h"
#include "tosser/TossRouting.h"
#include "tosser/TossSteps.h"
#include "tosser/TossView.h"
#include "tosser/UnpackControl.h"

class TArea;
class TAreaList;
class TDupeChecker;
class TMail;
class TMailPacket;
class TPckList;

// The area for unknown tags of mail from callers without a password.
inline constexpr const char* UnprotectedAreaName = "UNPROTECTED";

struct TTossConfig {
  std::filesystem::path Inbound;
  TDupeAction Dupes = TDupeAction::ToDupes;
  TNewAreaAction OnNewArea = TNewAreaAction::Create;  // for packets from an uplink
  // The inbound is that of callers without a password: every message is
  // marked MailStatus::Unprotected, none makes an area (an unknown tag
  // goes where OnUnprotected says) and none is taken as an uplink's area
  // list, whatever address its packet names.
  bool FromUnprotected = false;
  TUnprotectedArea OnUnprotected = TUnprotectedArea::ToBad;
  uint16_t Zone = 2;      // for packets that name no zone
  bool ProcessTics = true;
  std::vector<std::string> SysopNames;
  bool ReportImport = true;
  // A run without a watcher (a command): its report is stored as read
  // unless the run failed.
  bool ReportRead = false;
  TFidoAddr ReportAddress;  // sender address of the report message
  // Messages read are stored whenever this many bytes of them wait.
  size_t BatchBytes = size_t{32} << 20;
  TUnpackLimits UnpackLimits;  // what one bundle may unpack to
  // How long storing waits for an area that another user holds.
  std::chrono::milliseconds AreaLockDeadline = std::chrono::minutes(5);
  // At most this many areas are made for new tags; the messages of further
  // new tags go to BAD and the report names those tags.
  int MaxNewAreas = 200;
};

// What the import uses of the program. Threads: the import thread reads the
// area list and the packer list while it runs (see TAreaList for why that
// needs no lock) and shares the duplicate checker (its own locks); the
// functions are called on the import thread, except SaveConfiguration,
// which runs through the view on the owner's thread.
struct TTossContext {
  TAreaList* Areas = nullptr;
  TDupeChecker* Dupes = nullptr;
  const TPckList* Packers = nullptr;  // none: bundles stay in the inbound
  // The uplink position whose uplink address has the packet origin's net
  // and node, and its zone unless that is 0 (the packet names none); -1
  // when none has.
  std::function<int(const TFidoAddr& packetOrigin)> FindUplink;
  // Writes the configuration with the areas the import created; throws
  // EHarbinet when it cannot. Runs where the area list may be changed.
  // Unset: the caller keeps the area list elsewhere.
  std::function<void()> SaveConfiguration;
  // The external packet processor for import, run on a packet before it is read.
  std::function<void(const std::filesystem::path& packet, std::stop_token stop)> ProcessPacket;
  std::shared_ptr<TTicStep> Tics;
  std::shared_ptr<TAfterTossStep> AfterToss;
  TFilterStep* Filters = nullptr;
  TArealistStep* Arealists = nullptr;
};

// A damaged packet the run set aside.
struct TDamagedFile {
  std::string Name;     // as the run found it
  std::string Placed;   // where it is now, relative to the inbound
  std::u16string Lost;  // what could not be read of it
};

class TTossRun {
public:
  TTossRun(TTossConfig config, TTossContext context, TTossView& view);
  ~TTossRun();

  // Runs the import; a stop request is the abort button (between files).
  void Run(std::stop_token stop);

  const TTossCounters& Counters() const { return counters_; }
  const std::vector<std::u16string>& Report() const { return report_; }
  // False after an error that kept mail in the inbound (or the backup
  // directory was missing).
  bool Succeeded() const { return succeeded_ && leftInInbound_.empty() && damaged_.empty(); }
  // The inbound files that an error kept there, each once.
  const std::vector<std::string>& LeftInInbound() const { return leftInInbound_; }
  // The damaged packets, each with what it lost.
  const std::vector<TDamagedFile>& Damaged() const { return damaged_; }
  // Why the import stopped storing (a failed write or configuration save);
  // empty when it did not.
  const std::u16string& StoreFailure() const { return storeFailure_; }

private:
  struct TUnit;
  struct TQueued {
    TArea* Area;
    TDupeKey Key;
    size_t Unit;
    bool AlreadyStored;
  };

  void AddReport(const std::u16string& text);
  void AddReport(std::string_view key, const std::vector<std::u16string>& args = {});
  void Caption(std::string_view key, const std::vector<std::u16string>& args = {});
  void ShowCounters();
  void LeaveInInbound(const std::string& name);

  // Moves aside whatever is not a directory but holds the name of one of
  // the import's directories in the inbound (a received file "Backup").
  void ClearInboundDirNames();
  void Recover();
  void PrepareWorkDirectory();
  void TossBundles(std::stop_token stop);
  void TossBundle(const std::string& name, std::stop_token stop);
  // Moves a bundle that unpacks to too much below RefusedDirName.
  void SetAside(const std::string& name);
  void TossPackets(std::stop_token stop);
  size_t AddUnit(const std::string& name, bool bundle);
  bool TossPacket(const std::filesystem::path& file, size_t unit);
  // Reports the packet as damaged; one of a bundle is set aside at once,
  // one of the inbound once its mail is stored (MoveToBackup).
  void MarkDamaged(const std::filesystem::path& file, size_t unit, const std::u16string& lost);
  // Moves the packet into DamagedDirName; false when it is still where it was.
  bool KeepDamaged(const std::filesystem::path& file, const std::u16string& lost);
  void TossMessage(TMailPacket& packet, const TFidoAddr& origin, size_t unit);
  // The listed area of an area tag; areas found are remembered for the run.
  TArea* FindArea(const std::string& tag);
  // A new area of the uplink for the tag; BAD when it cannot be made.
  TArea* NewArea(const std::string& tag, int uplink);
  TArea* FixedArea(const char* name, uint8_t type);
  TArea* AddAreaOnOwnerThread(const std::string& name, const std::string& fileName, uint8_t type, int32_t uplink);
  void MarkPersonal(TMail& mail, const TArea& area);
  void ImportArealist(TMail& mail);
  // Applies the import filters and queues the message (unless a filter
  // killed it) and what the filters made of it; false when it was killed.
  bool ApplyFilters(std::unique_ptr<TMail>& mail, TArea& target, size_t unit);
  // Queues a message the filters made, as one of the file `unit`'s.
  void QueueMade(TArea& area, std::unique_ptr<TMail> mail, size_t unit);
  // Stores the batch: the journal first names every area's count before,
  // then the areas are stored, then the keys of what was stored are
  // remembered and files with unstored messages marked incomplete.
  void StoreBatch();
  void SaveJournal();
  // After the import stopped storing: names the inbound's bundles and
  // packets it did not come to as left there.
  void LeaveUntossedFiles();
  bool SaveConfiguration();
  void Finish();
  // False when the file is still in the inbound.
  bool MoveToBackup(TUnit& unit);
  void Totals();
  // Nothing came in and nothing went wrong: the report would hold only its
  // routine lines, so none is posted.
  bool Idle(std::stop_token stop) const;
  void PostImportReport();

  TTossConfig config_;
  TTossContext context_;
  TTossView& view_;
  std::filesystem::path backup_;
  std::filesystem::path work_;
  std::chrono::steady_clock::time_point start_;
  TTossCounters counters_;
  std::vector<std::u16string> report_;
  bool succeeded_ = true;
  // Report lines of an after-toss step that did nothing.
  size_t routineLines_ = 0;
  std::vector<std::string> leftInInbound_;
  std::vector<TDamagedFile> damaged_;

  std::vector<std::unique_ptr<TUnit>> units_;
  std::set<std::string> done_;  // inbound files whose mail is stored already
  TTossBatch batch_{config_.BatchBytes, config_.AreaLockDeadline};
  std::vector<TQueued> queued_;            // the messages of the batch
  std::unordered_set<TDupeKey, TDupeKeyHash> seen_;  // keys of the batch's messages
  std::map<TArea*, size_t> storedPerArea_;  // messages stored per area in this run
  std::set<TArea*> failedAreas_;
  TTossJournal journal_;
  TTossRecovery recovery_;
  std::unordered_map<std::string, TArea*> areaByTag_;
  TNewAreaBudget newAreas_{config_.MaxNewAreas};
  bool configChanged_ = false;  // areas made, or the address book changed by filters, not yet saved
  std::u16string storeFailure_;
};
