/*
 * Holds the rules by which area names are recognised, upper-cased and checked, and the line parser
 * built on them. ParseAreaList runs ParseAreaLine over every line. ParseAreaLine takes the name
 * with ParseAreaName and the description from the layout's line and column. ParseAreaList then
 * drops unusable and repeated names.
 */
#include "areamgr/AreaListParse.h"

#include <unordered_set>

#include "core/CodePages.h"
#include "core/Log.h"
#include "msgbase/storage/NewAreaName.h"
#include "msgbase/text/TextCase.h"

namespace {

// ASCII only, independent of the locale.
bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool InNameSet(unsigned char c) {
  return IsAlnum(c) || c == '!' || c == '%' || c == '&' || c == '-' || c == '.' || c == '/' || c == '\\' ||
         c == '_' || c == 0xA7;
}

// Characters beyond 8 bits are judged by their low byte, e.g. U+0141 counts as 0x41, an 'A'.
unsigned char Low8(char16_t c) { return static_cast<unsigned char>(c & 0xFF); }

}  // namespace

std::string UpperAreaName(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::u16string AreaNameText(std::string_view bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(Cp1252Unicode[c]);
  return text;
}

bool UsableAreaName(std::string_view name) { return CheckNewAreaName(AreaNameText(name)) == TAreaNameFault::None; }

std::optional<std::string> ParseAreaName(std::u16string_view line, int column) {
  // The line must hold at least two characters from `column` on, the length of the shortest name.
  if (column < 1 || line.size() < static_cast<size_t>(column) + 1) return std::nullopt;
  const size_t start = static_cast<size_t>(column) - 1;
  // A column that falls inside a word names nothing.
  if (start > 0 && IsAlnum(Low8(line[start - 1]))) return std::nullopt;
  if (!IsAlnum(Low8(line[start]))) return std::nullopt;
  std::string name;
  size_t i = start;
  for (; i < line.size() && InNameSet(Low8(line[i])); ++i) name.push_back(static_cast<char>(Low8(line[i])));
  if (name.size() < 2) return std::nullopt;
  // A name ended by another printable character, as in "ECHO:", is rejected whole.
  if (i < line.size() && line[i] > u' ' && line[i] != u',' && line[i] != u';') return std::nullopt;
  return UpperAreaName(std::move(name));
}

std::optional<TListedArea> ParseAreaLine(const std::vector<std::u16string>& lines, size_t i,
                                         const TAreaListLayout& layout) {
  std::optional<std::string> name = ParseAreaName(lines[i], layout.NameColumn);
  if (!name) return std::nullopt;
  // DescLine may be negative, so the index is computed signed and checked against both ends.
  const long descIndex = static_cast<long>(i) + layout.DescLine;
  if (descIndex < 0 || descIndex >= static_cast<long>(lines.size())) return std::nullopt;
  const std::u16string& desc = lines[static_cast<size_t>(descIndex)];
  // With DescLine 0 this checks the name's own line, so a line starting with "AREA:" never yields
  // an area.
  if (desc.empty() || desc[0] == u'\x01' || desc.starts_with(u"AREA:")) return std::nullopt;
  TListedArea area{*name, {}};
  // A DescColumn of 0 or one past the line's end leaves the description empty.
  if (layout.DescColumn > 0 && static_cast<size_t>(layout.DescColumn) <= desc.size())
    area.Description = TrimText(std::u16string_view(desc).substr(static_cast<size_t>(layout.DescColumn) - 1));
  return area;
}

std::vector<TListedArea> ParseAreaList(const std::vector<std::u16string>& lines, const TAreaListLayout& layout) {
  std::vector<TListedArea> areas;
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<TListedArea> area = ParseAreaLine(lines, i, layout);
    if (!area) continue;
    if (!UsableAreaName(area->Name)) {
      LogWarning("Area list: line " + std::to_string(i + 1) + " names no usable area; skipped");
      continue;
    }
    // A repeated name is dropped without a log line, and the first keeps its description.
    if (seen.insert(area->Name).second) areas.push_back(std::move(*area));
  }
  return areas;
}
