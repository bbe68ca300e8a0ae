/*
 * Reads and writes an uplink's stored area list, one status-marked line per area. Reading accepts
 * both the marked UTF-8 form and the unmarked Windows-1252 form, while writing always produces the
 * UTF-8 form.
 */
#include "areamgr/AreaListFile.h"

#include <fstream>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "areamgr/AreaListParse.h"
#include "msgbase/text/TextCase.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// E.g. 2:5020/100.0 with "EchoAreas" gives "2.5020.100.0.EchoAreas".
std::string AreaListFileName(TFidoAddr uplink, const std::string& extension) {
  return std::to_string(uplink.Zone) + "." + std::to_string(uplink.Net) + "." + std::to_string(uplink.Node) + "." +
         std::to_string(uplink.Point) + "." + extension;
}

TStoredAreaList ReadAreaListFile(const std::filesystem::path& file) {
  TStoredAreaList list;
  std::ifstream in(file, std::ios::binary);
  if (!in) return list;
  bool utf8 = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a mark at the start of the first line selects UTF-8, and it does so for every
    // description.
    if (number == 1 && line.starts_with(ByteOrderMark)) {
      line.erase(0, ByteOrderMark.size());
      utf8 = true;
    }
    // Shorter lines, blank ones included, cannot hold a mark, a blank and a two-character name, so
    // they are passed over.
    if (line.size() < 4) continue;
    if (line[0] != '*' && line[0] != '.') {
      list.BadFormat = true;
      break;
    }
    TStoredAreaEntry entry;
    entry.Linked = line[0] == '*';
    // Skips the mark and the character after it; what ExtractParam leaves in `rest` becomes the
    // description.
    std::string rest = line.substr(2);
    ExtractParam(rest, entry.Name);
    entry.Name = UpperAreaName(std::move(entry.Name));
    if (!UsableAreaName(entry.Name)) {
      LogWarning("Area list " + file.string() + ": line " + std::to_string(number) + " names no usable area; skipped");
      continue;
    }
    entry.Description = std::u16string(TrimText(utf8 ? Utf8ToUtf16(rest) : AreaNameText(rest)));
    list.Entries.push_back(std::move(entry));
  }
  return list;
}

void WriteAreaListFile(const std::filesystem::path& file, const std::vector<TStoredAreaEntry>& entries) {
  // The mark goes first, so the file always reads back as UTF-8.
  std::string bytes(ByteOrderMark);
  for (const TStoredAreaEntry& entry : entries) {
    bytes += entry.Linked ? "* " : ". ";
    bytes += entry.Name;
    bytes += ' ';
    bytes += Utf16ToUtf8(entry.Description);
    bytes += "\r\n";
  }
  WriteFileAtomically(file, bytes);
}
