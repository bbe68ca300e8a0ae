#pragma once
// What an interrupted import left for the next one, read from the journal
// in the message base directory when an import starts:
// - the keys of the messages it stored beyond each area's count before, so
//   that none of them is stored a second time from the files it left;
// - the files whose messages were all stored, each still the very file the
//   journal meant, so they are only moved to the backup.
// Journal areas whose files do not lie directly in the message base
// directory are refused and never opened.
//
// Used by the import thread alone.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tosser/DupeChecker.h"
#include "tosser/TossJournal.h"

class TArea;
class TAreaList;

class TTossRecovery {
public:
  // Reads the journal of the message base directory of `areas`; files are
  // checked in `inbound`.
  void Load(const TAreaList& areas, const std::filesystem::path& inbound);

  // Area paths of the journal that lay outside the message base.
  const std::vector<std::filesystem::path>& Refused() const { return refused_; }
  // Stored messages the journal accounts for.
  int StoredCount() const { return storedCount_; }
  // Files the journal names as done.
  const std::vector<TJournalFile>& Done() const { return done_; }

  // True, once for each stored message, when `area` holds a message of
  // `key` that the interrupted import stored.
  bool TakeStored(const TArea& area, TDupeKey key);
  // The journal's entry of the area at `basePath`, which then stays with
  // the caller; nullopt when the journal names none or it was taken.
  std::optional<TJournalArea> TakeArea(const std::filesystem::path& basePath);
  // The entries no one took.
  std::vector<TJournalArea> TakeRemainingAreas();

  // Whether `basePath` names files directly in `messageBase`.
  static bool InMessageBase(const std::filesystem::path& basePath, const std::filesystem::path& messageBase);

private:
  void ReadStoredKeys(const TAreaList& areas, const TJournalArea& entry);

  std::vector<std::filesystem::path> refused_;
  int storedCount_ = 0;
  std::vector<TJournalFile> done_;
  std::map<std::string, TJournalArea> areas_;  // by base path
  std::map<std::string, std::unordered_map<TDupeKey, int, TDupeKeyHash>> stored_;  // by base path
};
