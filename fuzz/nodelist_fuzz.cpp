// Reads arbitrary bytes as a node list and a point list, and applies the
// bytes after the first NUL as a difference file to those before it: no
// entry may point outside the text or hold a text longer than a field may
// be, and a difference file is only ever accepted with a result that
// checks out.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "nodelist/ListCrc.h"
#include "nodelist/ListParser.h"
#include "nodelist/NodeDiff.h"

namespace {
void CheckEntries(std::string_view text, const std::vector<TNLEntry>& entries) {
  for (const TNLEntry& e : entries)
    for (std::string_view field : {e.Name, e.Location, e.Sysop, e.Misc}) {
      if (field.size() > MaxListFieldLength) std::abort();
      if (!field.empty() && (field.data() < text.data() || field.data() + field.size() > text.data() + text.size()))
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view list = input.substr(0, nul);
  std::vector<TNLEntry> entries;
  const TParseReport nodes = ParseNodeList(list, 2, entries);
  if (nodes.Entries != entries.size() || nodes.FirstErrors.size() > TParseReport::MaxNamedErrors) std::abort();
  ParsePointList(list, 2, entries);
  CheckEntries(list, entries);
  if (nul != std::string_view::npos) {
    const TDiffResult result = ApplyNodeDiff(list, input.substr(nul + 1));
    if (result.Status == TDiffStatus::Ok &&
        (!ListCheckValueOk(result.NewList) || result.NewList.back() != ListEofChar))
      std::abort();
  }
  return 0;
}
