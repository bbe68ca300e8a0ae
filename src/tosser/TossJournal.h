#pragma once
// The import's journal "Harbinet.Toss" in the inbound directory. It exists
// from the moment an import starts storing until its tossed files have left
// the inbound, so that an import that was killed or failed in between is
// finished by the next one without storing any message twice:
// - Areas: messages beyond an area's listed record count (its count before
//   the import stored) may come from files still in the inbound; the next
//   import does not store those messages again.
// - Done: files whose messages are all stored; they are only moved to the
//   backup, never tossed again.
// The journal is replaced atomically; a damaged one reads as none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view TossJournalName = "Harbinet.Toss";

struct TJournalArea {
  std::filesystem::path BasePath;  // the area's files without extension
  std::string Name;
  int CountBefore = 0;
};

struct TTossJournal {
  std::vector<TJournalArea> Areas;
  std::vector<std::string> Done;  // names in the inbound directory

  bool Empty() const { return Areas.empty() && Done.empty(); }

  // The stored journal of the inbound; nullopt when there is none or it is
  // damaged (a damaged journal is logged).
  static std::optional<TTossJournal> Load(const std::filesystem::path& inbound);
  // Throws EIoError.
  void Save(const std::filesystem::path& inbound) const;
  static void Remove(const std::filesystem::path& inbound);

  // The text form: a header line, then "area COUNT NAME<TAB>BASEPATH" and
  // "done NAME" lines. Parse throws EHarbinet.
  std::string Text() const;
  static TTossJournal Parse(std::string_view text);
};
