#pragma once
// The import's journal "Harbinet.Toss" in the message base directory, never
// in the inbound: nothing a remote system delivers can plant or replace it.
// It exists from the moment an import starts storing until its tossed files
// have left the inbound, so that an import that was killed or failed in
// between is finished by the next one without storing any message twice:
// - Areas: messages beyond an area's listed record count (its count before
//   the import stored) may come from files still in the inbound; the next
//   import does not store those messages again. Only areas whose files lie
//   directly in the message base directory are taken from it.
// - Done: files whose messages are all stored; they are only moved to the
//   backup, never tossed again. Each entry names the exact file it meant
//   (device, inode, size and modification time), so a newer file of the
//   same name is tossed.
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

// One inbound file as the system identifies it.
struct TJournalFile {
  std::string Name;  // in the inbound directory
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;

  // The identity of the regular file `name` in `directory` as it is now;
  // nullopt when there is no such regular file.
  static std::optional<TJournalFile> Of(const std::filesystem::path& directory, const std::string& name);
  bool operator==(const TJournalFile&) const = default;
};

struct TTossJournal {
  std::vector<TJournalArea> Areas;
  std::vector<TJournalFile> Done;

  bool Empty() const { return Areas.empty() && Done.empty(); }

  // The journal stored in `directory`; nullopt when there is none or it is
  // damaged (a damaged journal is logged).
  static std::optional<TTossJournal> Load(const std::filesystem::path& directory);
  // Throws EIoError.
  void Save(const std::filesystem::path& directory) const;
  static void Remove(const std::filesystem::path& directory);

  // The text form: a header line, then "area COUNT NAME<TAB>BASEPATH" and
  // "done DEVICE INODE SIZE MTIME NAME" lines. Parse throws EHarbinet.
  std::string Text() const;
  static TTossJournal Parse(std::string_view text);
};
