#pragma once
// The configured node lists and point lists: one definition per list, in
// the user's order, stored as the counted lists "Nodelists" and
// "Pointlists" with the items "<key>\List1" ... A store without
// "Nodelists\Count" gets the FidoNet defaults (NODELIST/NODEDIFF, and the
// zone 2 point list POINTS24/PR24DIFF).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/OwnedPubLst.h"

class TWinRegistry;

struct TNLInfo {
  std::string Name = "<?>";  // the network ("Domain")
  std::string List = "<?>";  // base name of the full list, e.g. "NODELIST"
  std::string Diff;          // base name of its difference files, e.g. "NODEDIFF"
  std::string ArcDiff, ArcList, ListArea, DiffArea;
  int32_t Zone = 2;  // zone of entries that carry none (point lists)
  friend bool operator==(const TNLInfo&, const TNLInfo&) = default;
};

// The FidoNet definitions a store without lists gets.
TNLInfo DefaultNodelist();
TNLInfo DefaultPointlist();

class TNLData : public TOwnedPubLst<TNLInfo> {
public:
  static constexpr const char* NodelistsKey = "Nodelists";
  static constexpr const char* PointlistsKey = "Pointlists";

  void Load(const TWinRegistry& store, const std::string& key);
  // Writes the items, then Count, and removes items a longer list left.
  void Save(TWinRegistry& store, const std::string& key) const;
  void Append(TNLInfo info);
};

// Fills both lists from the store, or with the defaults.
void LoadNodelistDefinitions(const TWinRegistry& store, TNLData& nodelists, TNLData& pointlists);

// One list handed to the compiler and the update.
struct TListInfo {
  TListInfo(std::string list = {}, std::string diff = {}, uint16_t zone = 2)
      : List(std::move(list)), Diff(std::move(diff)), Zone(zone) {}
  std::string List, Diff;
  uint16_t Zone = 2;
  std::string ArcList, ArcDiff;    // archive name patterns ("NODELIST.Z??")
  std::string ListArea, DiffArea;  // file areas the archives arrive in
  // A built-in definition the user left as it is: when its list is absent
  // that is a note, not a failure.
  bool Default = false;
};

struct TNLList {
  std::vector<TListInfo> NodeLists, PointLists;
};

// The compiler's lists: node lists with `defaultZone`, point lists with
// their own zone (a zone outside 1..65535 is taken as `defaultZone`).
TNLList ListsToCompile(const TNLData& nodelists, const TNLData& pointlists, int defaultZone);
