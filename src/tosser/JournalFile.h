#pragma once
// The files of the import's and the export's journals in the message base
// directory: saved atomically through a fixed temporary name (so a run
// killed while saving leaves nothing that the next one does not replace or
// remove), read back whole up to a size limit, and removed with the removal
// flushed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "core/Log.h"

// The text of the journal `name` in `directory`, its leftover temporary file
// removed first; nullopt when there is none. Throws EHarbinet when it is
// larger than `limit`.
std::optional<std::string> ReadJournalFile(const std::filesystem::path& directory, std::string_view name,
                                           uintmax_t limit);
// Throws EIoError.
void SaveJournalFile(const std::filesystem::path& directory, std::string_view name, std::string_view text);
void RemoveJournalFile(const std::filesystem::path& directory, std::string_view name);

// The journal `name` in `directory` parsed by TJournal::Parse; nullopt when
// there is none, or when it is too large or damaged (logged).
template <typename TJournal>
std::optional<TJournal> LoadJournalFile(const std::filesystem::path& directory, std::string_view name,
                                        uintmax_t limit) {
  try {
    const std::optional<std::string> text = ReadJournalFile(directory, name, limit);
    if (!text) return std::nullopt;
    return TJournal::Parse(*text);
  } catch (const EHarbinet& e) {
    LogError((directory / name).string() + ": " + e.what() + "; ignored");
    return std::nullopt;
  }
}
