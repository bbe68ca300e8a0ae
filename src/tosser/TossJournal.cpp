#include "tosser/TossJournal.h"

#include <charconv>
#include <system_error>

#include <sys/stat.h>

#include "core/Errors.h"
#include "core/Log.h"
#include "tosser/JournalFile.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view Header = "HARBINET TOSS 2";
constexpr size_t MaxJournalBytes = 64 * 1024 * 1024;

bool ValidName(std::string_view s) { return !s.empty() && s.find_first_of("\t\n\r") == std::string_view::npos; }

// Reads the unsigned number at the front of `rest` and the blank after it.
template <typename T>
bool TakeNumber(std::string_view& rest, T& value) {
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  size_t used = static_cast<size_t>(p - rest.data());
  if (ec != std::errc() || used >= rest.size() || rest[used] != ' ') return false;
  rest.remove_prefix(used + 1);
  return true;
}
}  // namespace

std::optional<TJournalFile> TJournalFile::Of(const fs::path& directory, const std::string& name) {
  struct stat st {};
  if (::lstat((directory / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  TJournalFile file;
  file.Name = name;
  file.Device = static_cast<uint64_t>(st.st_dev);
  file.Inode = static_cast<uint64_t>(st.st_ino);
  file.Size = static_cast<uint64_t>(st.st_size);
  file.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return file;
}

std::string TTossJournal::Text() const {
  std::string out(Header);
  out += '\n';
  for (const TJournalArea& area : Areas) {
    if (!ValidName(area.Name) || !ValidName(area.BasePath.string()))
      throw EHarbinet("Area für das Import-Journal ungeeignet: " + area.Name);
    out += "area " + std::to_string(area.CountBefore) + " " + area.Name + "\t" + area.BasePath.string() + "\n";
  }
  for (const TJournalFile& file : Done) {
    if (!ValidName(file.Name)) throw EHarbinet("Dateiname für das Import-Journal ungeeignet: " + file.Name);
    out += "done " + std::to_string(file.Device) + " " + std::to_string(file.Inode) + " " + std::to_string(file.Size) +
           " " + std::to_string(file.ModifiedNs) + " " + file.Name + "\n";
  }
  return out;
}

TTossJournal TTossJournal::Parse(std::string_view text) {
  TTossJournal journal;
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) throw EHarbinet("Import-Journal endet mitten in einer Zeile");
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != Header) throw EHarbinet("Import-Journal hat einen unbekannten Kopf");
    } else if (line.starts_with("done ")) {
      std::string_view rest = line.substr(5);
      TJournalFile file;
      if (!TakeNumber(rest, file.Device) || !TakeNumber(rest, file.Inode) || !TakeNumber(rest, file.Size) ||
          !TakeNumber(rest, file.ModifiedNs) || !ValidName(rest))
        throw EHarbinet("Import-Journal: Zeile " + std::to_string(lineNumber) + " ist keine Datei");
      file.Name = std::string(rest);
      journal.Done.push_back(std::move(file));
    } else if (line.starts_with("area ")) {
      std::string_view rest = line.substr(5);
      TJournalArea area;
      auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), area.CountBefore);
      size_t blank = static_cast<size_t>(p - rest.data());
      size_t tab = rest.find('\t');
      if (ec != std::errc() || area.CountBefore < 0 || blank >= rest.size() || rest[blank] != ' ' ||
          tab == std::string_view::npos || tab <= blank + 1 || !ValidName(rest.substr(blank + 1, tab - blank - 1)) ||
          !ValidName(rest.substr(tab + 1)))
        throw EHarbinet("Import-Journal: Zeile " + std::to_string(lineNumber) + " ist keine Area");
      area.Name = std::string(rest.substr(blank + 1, tab - blank - 1));
      area.BasePath = fs::path(std::string(rest.substr(tab + 1)));
      journal.Areas.push_back(std::move(area));
    } else {
      throw EHarbinet("Import-Journal: Zeile " + std::to_string(lineNumber) + " ist unbekannt");
    }
  }
  if (lineNumber == 0) throw EHarbinet("Import-Journal ist leer");
  return journal;
}

std::optional<TTossJournal> TTossJournal::Load(const fs::path& directory) {
  return LoadJournalFile<TTossJournal>(directory, TossJournalName, MaxJournalBytes);
}

void TTossJournal::Save(const fs::path& directory) const { SaveJournalFile(directory, TossJournalName, Text()); }

void TTossJournal::Remove(const fs::path& directory) { RemoveJournalFile(directory, TossJournalName); }
