/*
 * Moves list definitions between the store and TNLData, and turns them into the TListInfo records
 * the compiler reads. Each definition is a key "<key>\ListN", numbered from 1, holding the seven
 * texts of Fields and Zone. Load reads as many items as the store counts. Save writes every item,
 * then Count, then removes higher-numbered items.
 */
#include "nodelist/NLData.h"

#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "core/WinRegistry.h"

namespace {
constexpr const char* ItemPrefix = "List";

// ("Nodelists", 3) gives "Nodelists\List3".
std::string ItemKey(const std::string& key, int n) { return key + "\\" + ItemPrefix + std::to_string(n); }

// The stored texts are Windows-1252, as the old program wrote them.
std::u16string ItemName(const std::string& name) {
  static const TSingleByteCodePage ansi(1252, Cp1252Unicode);
  return ansi.Decode(name);
}

// Pairs a store value name with the member it fills, so Load and Save walk one table. "Domain"
// fills Name.
struct TField {
  const char* Value;
  std::string TNLInfo::*Member;
};
constexpr TField Fields[] = {{"Domain", &TNLInfo::Name},     {"List", &TNLInfo::List},
                             {"Diff", &TNLInfo::Diff},       {"ArcDiff", &TNLInfo::ArcDiff},
                             {"ArcList", &TNLInfo::ArcList}, {"DiffArea", &TNLInfo::DiffArea},
                             {"ListArea", &TNLInfo::ListArea}};
}  // namespace

void TNLData::Append(TNLInfo info) {
  const std::u16string name = ItemName(info.Name);
  // The name is taken before `info` is moved away on the next line.
  Add(name, std::make_unique<TNLInfo>(std::move(info)));
}

void TNLData::Load(const TWinRegistry& store, const std::string& key) {
  BeginUpdate();
  Clear();
  const int count = store.ReadCount(key, ItemPrefix);
  for (int n = 1; n <= count; ++n) {
    TNLInfo info;
    // Each member's initial value, such as "<?>" for Name and List, is passed as the third
    // argument.
    for (const TField& f : Fields) info.*f.Member = store.ReadString(ItemKey(key, n), f.Value, info.*f.Member);
    info.Zone = store.ReadInteger(ItemKey(key, n), "Zone", info.Zone);
    Append(std::move(info));
  }
  EndUpdate();
}

void TNLData::Save(TWinRegistry& store, const std::string& key) const {
  // Item i is written under number i + 1.
  for (int i = 0; i < Count(); ++i) {
    const TNLInfo& info = *Item(i);
    for (const TField& f : Fields) store.WriteString(ItemKey(key, i + 1), f.Value, info.*f.Member);
    store.WriteInteger(ItemKey(key, i + 1), "Zone", info.Zone);
  }
  store.WriteInteger(key, "Count", Count());
  store.RemoveItemsAbove(key, ItemPrefix, Count());
}

// The values are in member order: Name, List, Diff, ArcDiff, ArcList, ListArea, DiffArea, Zone.
TNLInfo DefaultNodelist() { return {"Fidonet", "NODELIST", "NODEDIFF", "NODEDIFF.Z??", "NODELIST.Z??", "", "", 2}; }
TNLInfo DefaultPointlist() { return {"Fidonet", "POINTS24", "PR24DIFF", "PR24DIFF.Z??", "POINTS24.Z??", "", "", 2}; }

void LoadNodelistDefinitions(const TWinRegistry& store, TNLData& nodelists, TNLData& pointlists) {
  // Only the node list Count decides. When it exists, point lists are loaded even if the store
  // holds none.
  if (store.ValueExists(TNLData::NodelistsKey, "Count")) {
    nodelists.Load(store, TNLData::NodelistsKey);
    pointlists.Load(store, TNLData::PointlistsKey);
    return;
  }
  // The lists are cleared first, so a second call does not add the defaults twice.
  nodelists.Clear();
  pointlists.Clear();
  nodelists.Append(DefaultNodelist());
  pointlists.Append(DefaultPointlist());
}

TNLList ListsToCompile(const TNLData& nodelists, const TNLData& pointlists, int defaultZone) {
  // A point list zone of 0, a negative zone or one above 65535 falls back to `defaultZone`. Node
  // lists always take `defaultZone`.
  auto zoneOf = [&](int zone) { return static_cast<uint16_t>(zone >= 1 && zone <= 65535 ? zone : defaultZone); };
  auto entry = [](const TNLInfo& info, uint16_t zone, const TNLInfo& builtIn) {
    TListInfo list(info.List, info.Diff, zone);
    list.ArcList = info.ArcList;
    list.ArcDiff = info.ArcDiff;
    list.ListArea = info.ListArea;
    list.DiffArea = info.DiffArea;
    // Every field counts, including Zone, so setting only ListArea makes a definition no longer
    // Default.
    list.Default = info == builtIn;
    return list;
  };
  TNLList lists;
  for (int i = 0; i < nodelists.Count(); ++i)
    lists.NodeLists.push_back(entry(*nodelists.Item(i), zoneOf(defaultZone), DefaultNodelist()));
  for (int i = 0; i < pointlists.Count(); ++i)
    lists.PointLists.push_back(entry(*pointlists.Item(i), zoneOf(pointlists.Item(i)->Zone), DefaultPointlist()));
  return lists;
}
