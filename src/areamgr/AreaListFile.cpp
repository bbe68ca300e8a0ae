#include "areamgr/AreaListFile.h"

#include <fstream>

#include "core/AtomicFile.h"
#include "core/CodePages.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/NewAreaName.h"
#include "msgbase/text/TextCase.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::u16string Decode1252(std::string_view bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(Cp1252Unicode[c]);
  return text;
}

bool UsableName(const std::string& name) {
  std::u16string wide;
  for (unsigned char c : name) wide.push_back(Cp1252Unicode[c]);
  return CheckNewAreaName(wide) == TAreaNameFault::None;
}

}  // namespace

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
    if (number == 1 && line.starts_with(ByteOrderMark)) {
      line.erase(0, ByteOrderMark.size());
      utf8 = true;
    }
    if (line.size() < 4) continue;
    if (line[0] != '*' && line[0] != '.') {
      list.BadFormat = true;
      break;
    }
    TStoredAreaEntry entry;
    entry.Linked = line[0] == '*';
    std::string rest = line.substr(2);
    ExtractParam(rest, entry.Name);
    for (char& c : entry.Name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!UsableName(entry.Name)) {
      LogWarning("Area list " + file.string() + ": line " + std::to_string(number) + " names no usable area; skipped");
      continue;
    }
    entry.Description = std::u16string(TrimText(utf8 ? Utf8ToUtf16(rest) : Decode1252(rest)));
    list.Entries.push_back(std::move(entry));
  }
  return list;
}

void WriteAreaListFile(const std::filesystem::path& file, const std::vector<TStoredAreaEntry>& entries) {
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
