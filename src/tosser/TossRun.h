#pragma once
// One import of the inbound into the message base: TIC files, bundles,
// packets, duplicates, new areas, personal mail, area lists and filters,
// then every area stored once under its exclusive lock, then the totals and
// the report message.
//
// Nothing is lost and nothing is stored twice:
// - A bundle or packet leaves the inbound (for "Backup") only after every
//   message from it is stored and the duplicate keys are saved; the backup
//   of the previous import is emptied only then.
// - Duplicate keys are remembered only for messages that were stored.
// - The journal (TTossJournal) lets the next import finish one that was
//   killed or could not store: messages already stored are not stored again,
//   and files already done are only moved.
// - Bundles are unpacked into their own directory below the inbound's work
//   directory, so equal packet names from different bundles both arrive.
// - Missing BAD and DUPES areas are created; new areas only for packets
//   whose origin address is exactly that of a configured uplink.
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
#include "msgbase/Mail.h"
#include "tosser/TossJournal.h"
#include "tosser/TossSteps.h"
#include "tosser/TossView.h"

class TArea;
class TAreaList;
class TDupeChecker;
class TMail;
class TMailPacket;
class TPckList;
struct TPacketHeader;

inline constexpr std::string_view BackupDirName = "Backup";
// Below the inbound: one directory per unpacked bundle of the running import.
inline constexpr std::string_view WorkDirName = "Import.Work";

struct TTossConfig {
  std::filesystem::path Inbound;
  int32_t Dupes = 0;      // 0 to DUPES, 1 delete, 2 keep
  int32_t OnNewArea = 0;  // 0 create for packets from an uplink, 1 to BAD
  uint16_t Zone = 2;      // for packets that name no zone
  bool ProcessTics = true;
  std::vector<std::string> SysopNames;
  bool ReportImport = true;
  TFidoAddr ReportAddress;  // sender address of the report message
};

struct TTossContext {
  TAreaList* Areas = nullptr;
  TDupeChecker* Dupes = nullptr;
  const TPckList* Packers = nullptr;  // none: bundles stay in the inbound
  // The uplink position whose uplink address equals the packet's origin
  // address in all four numbers; -1 when none does.
  std::function<int(const TFidoAddr& packetOrigin)> FindUplink;
  // The external packet processor for import, run on a packet before it is read.
  std::function<void(const std::filesystem::path& packet, std::stop_token stop)> ProcessPacket;
  TTicStep* Tics = nullptr;
  TImportFilterStep* Filters = nullptr;
  TArealistStep* Arealists = nullptr;
};

// The packet's origin address: zone (or `defaultZone`), net, node and, for
// type 2+ packets, point.
TFidoAddr PacketOrigin(const TPacketHeader& header, uint16_t defaultZone);
// The file name an area tag gets: each of < > / \ : ? * " | becomes ".".
std::string MakeFileName(std::string_view tag);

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
  bool Succeeded() const { return succeeded_; }

private:
  struct TUnit;
  struct TQueued {
    TArea* Area;
    uint32_t Key;
    size_t Unit;
    bool AlreadyStored;
  };

  void AddReport(const std::u16string& text);
  void AddReport(std::string_view key, const std::vector<std::u16string>& args = {});
  void Caption(std::string_view key, const std::vector<std::u16string>& args = {});
  void ShowCounters();

  void Recover();
  void PrepareWorkDirectory();
  void TossBundles(std::stop_token stop);
  void TossBundle(const std::string& name, std::stop_token stop);
  void TossPackets(std::stop_token stop);
  bool TossPacket(const std::filesystem::path& file, size_t unit);
  void TossMessage(TMailPacket& packet, const TFidoAddr& origin, size_t unit);
  // The listed area of an area tag; areas found are remembered for the run,
  // as their messages are until Store.
  TArea* FindArea(const std::string& tag);
  TArea* NewAreaTarget(const std::string& tag, const TFidoAddr& origin);
  TArea* FixedArea(const char* name, uint8_t type);
  bool TakeRecovered(const TArea& area, uint32_t key);
  void MarkPersonal(TMail& mail, const TArea& area);
  void ImportArealist(TMail& mail);
  struct TAreaOutcome {
    bool Done = false;
    bool Stored = false;
    size_t Taken = 0;  // messages stored
  };
  void Store();
  // Stores the area's messages under its exclusive lock (on a store worker).
  static TAreaOutcome StoreArea(TArea& area, std::vector<std::unique_ptr<TMail>>& mails);
  void Finish();
  // False when the file is still in the inbound.
  bool MoveToBackup(TUnit& unit);
  void Totals();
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

  std::vector<std::unique_ptr<TUnit>> units_;
  std::set<std::string> done_;  // inbound files whose mail is stored already
  std::vector<TQueued> queued_;
  // The messages of this import, per target area, until their area is stored.
  std::unordered_map<TArea*, std::vector<std::unique_ptr<TMail>>> pending_;
  TTossJournal journal_;
  std::unordered_set<uint32_t> seen_;  // keys of this import's messages
  std::map<std::pair<std::string, uint32_t>, int> recovered_;
  std::map<std::string, TJournalArea> interrupted_;  // by base path, from the journal
  std::set<const TArea*> failedAreas_;
  std::unordered_map<std::string, TArea*> areaByTag_;
  bool keysSaved_ = false;
};
