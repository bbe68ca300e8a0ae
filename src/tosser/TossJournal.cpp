#include "tosser/TossJournal.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view Header = "HARBINET TOSS 1";
constexpr size_t MaxJournalBytes = 64 * 1024 * 1024;

// A fixed temporary name, so that an import killed while saving leaves
// nothing behind that the next one does not replace or remove.
fs::path TempPath(const fs::path& inbound) { return inbound / (std::string(TossJournalName) + ".tmp"); }

bool ValidName(std::string_view s) { return !s.empty() && s.find_first_of("\t\n\r") == std::string_view::npos; }
}  // namespace

std::string TTossJournal::Text() const {
  std::string out(Header);
  out += '\n';
  for (const TJournalArea& area : Areas) {
    if (!ValidName(area.Name) || !ValidName(area.BasePath.string()))
      throw EHarbinet("Area für das Import-Journal ungeeignet: " + area.Name);
    out += "area " + std::to_string(area.CountBefore) + " " + area.Name + "\t" + area.BasePath.string() + "\n";
  }
  for (const std::string& file : Done) {
    if (!ValidName(file)) throw EHarbinet("Dateiname für das Import-Journal ungeeignet: " + file);
    out += "done " + file + "\n";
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
    } else if (line.starts_with("done ") && ValidName(line.substr(5))) {
      journal.Done.emplace_back(line.substr(5));
    } else if (line.starts_with("area ")) {
      std::string_view rest = line.substr(5);
      TJournalArea area;
      auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), area.CountBefore);
      size_t blank = static_cast<size_t>(p - rest.data());
      size_t tab = rest.find('\t');
      if (ec != std::errc() || area.CountBefore < 0 || blank >= rest.size() || rest[blank] != ' ' ||
          tab == std::string_view::npos || tab <= blank + 1 || tab + 1 >= rest.size())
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

std::optional<TTossJournal> TTossJournal::Load(const fs::path& inbound) {
  const fs::path file = inbound / TossJournalName;
  std::error_code ec;
  fs::remove(TempPath(inbound), ec);
  if (!fs::exists(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text;
  text.resize(MaxJournalBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  try {
    if (text.size() > MaxJournalBytes) throw EHarbinet("Import-Journal ist zu groß");
    return Parse(text);
  } catch (const EHarbinet& e) {
    LogError(file.string() + ": " + e.what() + "; ignored");
    return std::nullopt;
  }
}

void TTossJournal::Save(const fs::path& inbound) const {
  TAtomicFile file(inbound / TossJournalName, TempPath(inbound));
  file.Write(Text());
  file.Commit();
}

void TTossJournal::Remove(const fs::path& inbound) {
  std::error_code ec;
  fs::remove(inbound / TossJournalName, ec);
  fs::remove(TempPath(inbound), ec);
  SyncDirectory(inbound);
}
