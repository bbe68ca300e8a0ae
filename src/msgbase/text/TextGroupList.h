#pragma once
// The text group lists. TTGList holds groups in the user's order, named by
// their names (names need not be unique; areas refer to groups by position).
// TVPTexts is the program's one list: it keeps the positions that areas hold
// in step when groups are deleted or moved.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/OwnedPubLst.h"
#include "msgbase/text/TextGroup.h"

class TWinRegistry;

class TTGList : public TOwnedPubLst<TTextGroup> {
public:
  int AddTextGroup(std::unique_ptr<TTextGroup> group);
  // Renames both the list entry and the group's Name.
  void RenameTextGroup(int i, const std::u16string& name);

  // Replace the list with the groups stored under key\Textgroup1 ... in one
  // update: wide texts, or Windows-1252 texts in the legacy form.
  void LoadTextGroups(const TWinRegistry& store, const std::string& key);
  void LoadLegacyTextGroups(const TWinRegistry& store, const std::string& key);
  // Writes key\Textgroup1 ..., then Count, and removes the groups a longer
  // list left behind. Always the wide form.
  void SaveTextGroups(TWinRegistry& store, const std::string& key) const;

private:
  void LoadGroups(const TWinRegistry& store, const std::string& key, bool wide);
};

// Where a position held before a change points afterwards.
using TTextGroupRemap = std::function<int(int index)>;

// After the group at `deleted` was removed: a holder of that group has none
// (-1), holders of groups above it move down by one, all others keep theirs.
int RemapGroupIndexAfterDelete(int index, int deleted);
// After the groups at `a` and `b` changed places.
int RemapGroupIndexAfterSwap(int index, int a, int b);

class TVPTexts : public TTGList {
public:
  static constexpr const char* ListKey = "TextgroupsW";
  static constexpr const char* LegacyListKey = "Textgroups";

  // The group at `index`, or none when `index` is outside the list (an area
  // with such an index has no text group).
  TTextGroup* GroupAt(int index) const;

  // The current key when it exists, else the legacy one.
  void Load(const TWinRegistry& store);
  void Save(TWinRegistry& store) const;

  // Each tells the position holders (see AddIndexObserver) inside the same
  // list update, so that they are in step before the list reports the change.
  // Out of range, or a move past either end, does nothing.
  void DeleteTextGroup(int i);
  void MoveTextGroupUp(int i);
  void MoveTextGroupDown(int i);

  // Holders of group positions (the area list) are given the remap after
  // every delete or move; the id removes the observer again.
  int AddIndexObserver(std::function<void(const TTextGroupRemap&)> observer);
  void RemoveIndexObserver(int id);

private:
  void SwapGroups(int a, int b);
  void NotifyIndexObservers(const TTextGroupRemap& remap);

  std::vector<std::pair<int, std::function<void(const TTextGroupRemap&)>>> indexObservers_;
  int nextObserverId_ = 1;
};
