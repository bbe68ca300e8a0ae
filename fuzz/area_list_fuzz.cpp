// Area lists as uplinks' robots send them, by mail from outside: the first
// three bytes choose the layout (name column, description column,
// description line, each possibly out of range), the rest is the text.
// Every area found has a usable, upper-case name found once, and the name
// parser never reads outside its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "areamgr/AreaListParse.h"

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const TAreaListLayout layout{static_cast<int8_t>(data[0]), static_cast<int8_t>(data[1]),
                               static_cast<int8_t>(data[2])};
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::vector<std::u16string> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(AreaNameText(text.substr(start, end - start)));
    start = end + 1;
  }
  for (const std::u16string& line : lines)
    if (std::optional<std::string> name = ParseAreaName(line, layout.NameColumn))
      Check(name->size() >= 2 && name->size() <= line.size());
  std::set<std::string> names;
  for (const TListedArea& area : ParseAreaList(lines, layout)) {
    Check(UsableAreaName(area.Name));
    Check(UpperAreaName(area.Name) == area.Name);
    Check(names.insert(area.Name).second);
  }
  return 0;
}
