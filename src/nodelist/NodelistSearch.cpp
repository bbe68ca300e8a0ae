#include "nodelist/NodelistSearch.h"

#include <algorithm>

#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "nodelist/NodelistLookup.h"

namespace {
// The data offsets of the texts of `kind` that contain `criterion`.
std::vector<uint32_t> MatchingOffsets(const TNodelistLookup& reader, TTextKind kind, const std::string& criterion,
                                      const std::stop_token& stop) {
  std::vector<uint32_t> offsets;
  for (int rank = 0; rank < reader.Count() && !stop.stop_requested(); ++rank) {
    uint32_t offset = 0;
    std::string text = UpperAscii(reader.TextByRank(kind, rank, &offset));
    std::replace(text.begin(), text.end(), '_', ' ');
    if (text.find(criterion) != std::string::npos && (offsets.empty() || offsets.back() != offset))
      offsets.push_back(offset);
  }
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

bool NumberMatches(int wanted, uint16_t value) { return wanted == -1 || wanted == value; }
}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

TMiscFields SplitMisc(std::string_view misc) {
  const size_t first = misc.find(',');
  if (first == std::string_view::npos) return {std::string(misc), {}, {}};
  const size_t second = misc.find(',', first + 1);
  if (second == std::string_view::npos) return {std::string(misc.substr(0, first)), std::string(misc.substr(first + 1)), {}};
  return {std::string(misc.substr(0, first)), std::string(misc.substr(first + 1, second - first - 1)),
          std::string(misc.substr(second + 1))};
}

namespace {
const TSingleByteCodePage& Oem() {
  static const TSingleByteCodePage oem(437, Cp437Unicode);
  return oem;
}
}  // namespace

std::string ListText(std::u16string_view text) { return Oem().Encode(text); }

std::u16string DisplayText(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    if (c == '_')
      c = ' ';
    else if ((c >= 0 && c < 0x20) || c == 0x7F)
      c = '?';
  }
  return Oem().Decode(clean);
}

std::vector<int> SearchNodelist(const TNodelistLookup& reader, const TSearchCriteria& criteria, std::stop_token stop) {
  struct TTextCriterion {
    TTextKind Kind;
    std::vector<uint32_t> Offsets;
  };
  std::vector<TTextCriterion> texts;
  for (const auto& [kind, criterion] : {std::pair{TTextKind::Names, &criteria.Name},
                                        std::pair{TTextKind::Sysops, &criteria.Sysop},
                                        std::pair{TTextKind::Cities, &criteria.Location}})
    if (!criterion->empty()) texts.push_back({kind, MatchingOffsets(reader, kind, UpperAscii(*criterion), stop)});
  const std::string flags = UpperAscii(criteria.Flags);
  std::vector<int> found;
  for (int pos = 0; pos < reader.Count() && !stop.stop_requested(); ++pos) {
    const TFidoAddr a = reader.AddressAt(pos);
    if (!NumberMatches(criteria.Zone, a.Zone) || !NumberMatches(criteria.Net, a.Net) ||
        !NumberMatches(criteria.Node, a.Node) || !NumberMatches(criteria.Point, a.Point))
      continue;
    if (!flags.empty() && reader.MiscAt(pos).find(flags) == std::string::npos) continue;
    const bool textsMatch = std::all_of(texts.begin(), texts.end(), [&](const TTextCriterion& c) {
      return std::binary_search(c.Offsets.begin(), c.Offsets.end(), reader.OffsetAt(pos, c.Kind));
    });
    if (textsMatch) found.push_back(pos);
  }
  return found;
}
