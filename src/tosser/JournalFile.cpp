#include "tosser/JournalFile.h"

#include <fstream>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/Errors.h"

namespace fs = std::filesystem;

namespace {
fs::path TempPath(const fs::path& directory, std::string_view name) {
  return directory / (std::string(name) + ".tmp");
}
}  // namespace

std::optional<std::string> ReadJournalFile(const fs::path& directory, std::string_view name, uintmax_t limit) {
  const fs::path file = directory / name;
  Disk().Remove(TempPath(directory, name));
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  if (size > limit) throw EHarbinet(file.string() + " is larger than " + std::to_string(limit) + " bytes");
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

void SaveJournalFile(const fs::path& directory, std::string_view name, std::string_view text) {
  TAtomicFile file(directory / name, TempPath(directory, name));
  file.Write(text);
  file.Commit();
}

void RemoveJournalFile(const fs::path& directory, std::string_view name) {
  Disk().Remove(directory / name);
  Disk().Remove(TempPath(directory, name));
  SyncDirectory(directory);
}
