/*
 * Reads and writes the export journal as line-based text and decides from the flow file whether
 * the journaled packet was listed. Text refuses empty paths or paths holding line breaks, because
 * each path must fit on one line. Parse throws on an unknown header, an unknown or malformed line,
 * or a missing path. Load, Save and Remove hand the file handling to the journal file helpers,
 * with a 16 MiB cap on what is loaded.
 */
#include "tosser/ExportJournal.h"

#include <sstream>

#include "core/Errors.h"
#include "core/Log.h"
#include "outbound/FlowFile.h"
#include "outbound/OutboundNames.h"
#include "tosser/JournalFile.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view Header = "HARBINET SCAN 1";
constexpr uintmax_t MaxJournalBytes = 16 * 1024 * 1024;

void PathLine(std::string& out, std::string_view word, const fs::path& path) {
  const std::string text = path.string();
  if (text.empty() || text.find_first_of("\n\r") != std::string::npos)
    throw EHarbinet("Export-Journal: Pfad ungeeignet: " + text);
  out += std::string(word) + " " + text + "\n";
}
}  // namespace

bool TExportJournal::PacketListed() const {
  std::error_code ec;
  // A packet that is absent, with no error in asking, counts as listed because it was sent and
  // removed. When the check itself fails (ec set), the flow file decides.
  if (!fs::exists(Packet, ec) && !ec) return true;
  for (const std::string& line : ReadFlowLines(FlowFile)) {
    const TFlowLine flow = ParseFlowLine(line);
    // Only lines with the Delete disposition count, and each line's path is resolved against the
    // flow file before it is compared with the packet.
    if (flow.Disposition == TDisposition::Delete && FlowLinePath(FlowFile, flow.Path) == Packet) return true;
  }
  return false;
}

std::string TExportJournal::Text() const {
  std::string out(Header);
  out += '\n';
  PathLine(out, "packet", Packet);
  PathLine(out, "flow", FlowFile);
  PathLine(out, "area", AreaBase);
  for (const TMessage& m : Messages)
    out += "mail " + std::to_string(m.Index) + " " + std::to_string(m.Key.Key) + " " + std::to_string(m.Key.Check) +
           "\n";
  return out;
}

TExportJournal TExportJournal::Parse(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != Header) throw EHarbinet("Export-Journal: unbekannter Kopf");
  TExportJournal journal;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // A repeated keyword overwrites the earlier path, so the last one wins.
    if (word == "packet" || word == "flow" || word == "area") {
      if (rest.empty()) throw EHarbinet("Export-Journal: leerer Pfad");
      (word == "packet" ? journal.Packet : word == "flow" ? journal.FlowFile : journal.AreaBase) = rest;
    } else if (word == "mail") {
      std::istringstream numbers(rest);
      TMessage m;
      // All three numbers must be read and the line must end there: "mail 3 10 20" passes, while
      // "mail 3 10", "mail 3 10 20 x" and a negative index throw.
      if (!(numbers >> m.Index >> m.Key.Key >> m.Key.Check) || m.Index < 0 || !numbers.eof())
        throw EHarbinet("Export-Journal: Zeile ungültig: " + line);
      journal.Messages.push_back(m);
    } else {
      throw EHarbinet("Export-Journal: Zeile unbekannt: " + line);
    }
  }
  // All three paths are required, but mail lines are not, so a journal with no messages is valid.
  if (journal.Packet.empty() || journal.FlowFile.empty() || journal.AreaBase.empty())
    throw EHarbinet("Export-Journal: unvollständig");
  return journal;
}

std::optional<TExportJournal> TExportJournal::Load(const fs::path& directory) {
  return LoadJournalFile<TExportJournal>(directory, ExportJournalName, MaxJournalBytes);
}

void TExportJournal::Save(const fs::path& directory) const { SaveJournalFile(directory, ExportJournalName, Text()); }

void TExportJournal::Remove(const fs::path& directory) { RemoveJournalFile(directory, ExportJournalName); }
