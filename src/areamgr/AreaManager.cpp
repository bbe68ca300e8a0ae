/*
 * Keeps one vector of area entries for all uplinks, each with a stored state (Linked) and a wanted
 * state, sorted by Before so that Find can binary-search it. LoadLists fills it from one file per
 * uplink and sets directory_, which ListFile needs, so it must run before any save. Each change
 * re-sorts where order can shift, then calls Changed so OnChanged sees the new state. Merge,
 * AddAreaDescription, Delete and MarkExisting also write every uplink's file through SaveLists;
 * SetWanted, Revert, Ordered and the uplink moves leave the disk alone.
 */
#include "areamgr/AreaManager.h"

#include <algorithm>
#include <set>

#include "areamgr/AreaListFile.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/TextCase.h"

namespace {

}  // namespace

TAreaManager::TAreaManager(TAreaKind kind, const TLinkList& links) : kind_(kind), links_(links) {}

std::string TAreaManager::ListExtension() const { return kind_ == TAreaKind::Echo ? "EchoAreas" : "FileAreas"; }

// Returns positions into entries_, so they hold only until the next change that sorts, inserts or
// erases.
std::vector<size_t> TAreaManager::View(bool wanted) const {
  std::vector<size_t> view;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Wanted == wanted) view.push_back(i);
  return view;
}

bool TAreaManager::HasPendingChanges() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const TAreaInfo& e) { return e.Wanted != e.Linked; });
}

// The file name comes from the uplink's address, not its position, so swapping uplinks keeps each
// file with its uplink; `uplink` must be a valid position in links_.
std::filesystem::path TAreaManager::ListFile(int uplink) const {
  return directory_ / AreaListFileName(links_.Item(uplink)->UplinkAddress, ListExtension());
}

// Entries of a file flagged BadFormat are still taken. Linked and Wanted both start from the
// stored state, so nothing is pending right after loading.
std::vector<std::filesystem::path> TAreaManager::LoadLists(const std::filesystem::path& directory) {
  directory_ = directory;
  entries_.clear();
  std::vector<std::filesystem::path> badFiles;
  for (int uplink = 0; uplink < links_.Count(); ++uplink) {
    const std::filesystem::path file = ListFile(uplink);
    TStoredAreaList stored = ReadAreaListFile(file);
    if (stored.BadFormat) badFiles.push_back(file);
    for (TStoredAreaEntry& entry : stored.Entries)
      entries_.push_back({std::move(entry.Name), std::move(entry.Description), uplink, entry.Linked, entry.Linked});
  }
  Sort();
  Changed();
  return badFiles;
}

// Only Linked is written, so unsent selections never reach the disk. An uplink without entries
// gets an empty list, and a failing file does not stop the others; only the first error is
// rethrown.
void TAreaManager::SaveLists() const {
  std::optional<EIoError> failure;
  for (int uplink = 0; uplink < links_.Count(); ++uplink) {
    std::vector<TStoredAreaEntry> stored;
    for (const TAreaInfo& entry : entries_)
      if (entry.Uplink == uplink) stored.push_back({entry.Linked, entry.Name, entry.Description});
    try {
      WriteAreaListFile(ListFile(uplink), stored);
    } catch (const EIoError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

// Ties on name are broken by address: a comes first when AddrGreater(y, x). Two uplinks with the
// same address fall back to position, e.g. "FOO" at uplinks 3 and 1 orders uplink 1 first.
bool TAreaManager::Before(const TAreaInfo& a, const TAreaInfo& b) const {
  if (a.Name != b.Name) return a.Name < b.Name;
  const TFidoAddr& x = links_.Item(a.Uplink)->UplinkAddress;
  const TFidoAddr& y = links_.Item(b.Uplink)->UplinkAddress;
  if (x != y) return AddrGreater(y, x);
  return a.Uplink < b.Uplink;
}

// Sorted, and of entries with the same name and uplink the first one kept.
void TAreaManager::Sort() {
  // Entries with equal name and uplink compare equivalent and end up adjacent, which std::unique
  // needs. The stable sort keeps them in vector order, so the earlier one (an existing entry
  // rather than one appended later) survives.
  std::stable_sort(entries_.begin(), entries_.end(), [this](const TAreaInfo& a, const TAreaInfo& b) { return Before(a, b); });
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const TAreaInfo& a, const TAreaInfo& b) { return a.Name == b.Name && a.Uplink == b.Uplink; }),
                 entries_.end());
}

void TAreaManager::Changed() {
  if (OnChanged) OnChanged();
}

std::optional<size_t> TAreaManager::Find(const std::string& name, int uplink) const {
  // Before reads only Name and Uplink, so a probe without description or states is enough for
  // lower_bound.
  const TAreaInfo probe{name, {}, uplink};
  auto it = std::lower_bound(entries_.begin(), entries_.end(), probe,
                             [this](const TAreaInfo& a, const TAreaInfo& b) { return Before(a, b); });
  if (it == entries_.end() || it->Name != name || it->Uplink != uplink) return std::nullopt;
  return static_cast<size_t>(it - entries_.begin());
}

void TAreaManager::SetWanted(size_t index, bool wanted) {
  // at() throws std::out_of_range for a bad index instead of writing past the end.
  entries_.at(index).Wanted = wanted;
  Changed();
}

void TAreaManager::Revert() {
  for (TAreaInfo& entry : entries_) entry.Wanted = entry.Linked;
  Changed();
}

int TAreaManager::Merge(int uplink, const std::vector<TListedArea>& areas) {
  std::vector<TAreaInfo> fresh;
  // freshNames stops a name listed twice from being added twice, so the count stays right: for
  // "A", "A", "B" with B already known, one entry is added and 1 is returned.
  std::set<std::string> freshNames;
  bool changed = false;
  for (const TListedArea& area : areas) {
    if (std::optional<size_t> found = Find(area.Name, uplink)) {
      TAreaInfo& entry = entries_[*found];
      // An empty description in the list never erases a known one.
      if (!area.Description.empty() && entry.Description != area.Description) {
        entry.Description = area.Description;
        changed = true;
      }
    } else if (freshNames.insert(area.Name).second) {
      fresh.push_back({area.Name, area.Description, uplink});
    }
  }
  // Nothing new and no description changed: no sort, no notification, no write.
  if (fresh.empty() && !changed) return 0;
  entries_.insert(entries_.end(), fresh.begin(), fresh.end());
  Sort();
  Changed();
  // If SaveLists throws, the merged entries stay in memory.
  SaveLists();
  return static_cast<int>(fresh.size());
}

bool TAreaManager::AddAreaDescription(const std::string& name, const std::u16string& description, int uplink) {
  const std::string upper = UpperAreaName(name);
  // The name is upper-cased before the lookup, so "foo" and "FOO" are the same area for one
  // uplink.
  if (Find(upper, uplink)) return false;
  entries_.push_back({upper, description, uplink});
  Sort();
  Changed();
  SaveLists();
  return true;
}

void TAreaManager::Delete(size_t index) {
  // No sort is needed: erasing keeps the rest in order. `index` must be a valid position.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
  SaveLists();
}

void TAreaManager::MarkExisting(const TAreaList& areas, const std::u16string& description) {
  for (int i = 0; i < areas.Count(); ++i) {
    const TArea* area = areas.Item(i);
    const int uplink = area->Settings().Uplink;
    if (area->Type() != AreaType::Echomail || uplink < 0 || uplink >= links_.Count()) continue;
    const std::string name = UpperAreaName(area->Name());
    // The match is by name alone, over every uplink, so an area already listed under another
    // uplink is marked there, not under the area's own uplink.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TAreaInfo& e) { return e.Name == name; });
    if (it == entries_.end()) {
      entries_.push_back({name, description, uplink});
      // push_back may move the storage, so the iterator is taken again from the new end.
      it = entries_.end() - 1;
    }
    // Both states set means the area is shown as ordered and no change is pending.
    it->Linked = it->Wanted = true;
  }
  Sort();
  Changed();
  SaveLists();
}

std::vector<TAreaOrder> TAreaManager::PendingOrders(int uplink) const {
  std::vector<TAreaOrder> orders;
  for (const TAreaInfo& entry : entries_)
    if (entry.Uplink == uplink && entry.Wanted != entry.Linked) orders.push_back({entry.Name, entry.Wanted});
  return orders;
}

void TAreaManager::Ordered(int uplink, const std::vector<TAreaOrder>& orders) {
  for (const TAreaOrder& order : orders) {
    std::optional<size_t> found = Find(order.Name, uplink);
    // Sort moves the appended entry to its place, so its position must be found again before it is
    // set.
    if (!found) {
      entries_.push_back({order.Name, {}, uplink});
      Sort();
      found = Find(order.Name, uplink);
    }
    entries_[*found].Linked = entries_[*found].Wanted = order.Link;
  }
  Changed();
}

std::optional<size_t> TAreaManager::FindNext(const std::u16string& text, std::optional<size_t> from) const {
  const std::u16string wanted = UpperText(text);
  // `from` is exclusive. An empty `text` is found at offset 0 of any string, so the entry right
  // after `from` is returned.
  for (size_t i = from ? *from + 1 : 0; i < entries_.size(); ++i) {
    if (UpperText(AreaNameText(entries_[i].Name)).find(wanted) != std::u16string::npos ||
        UpperText(entries_[i].Description).find(wanted) != std::u16string::npos)
      return i;
  }
  return std::nullopt;
}

void TAreaManager::UplinkMoved(int from, int to) {
  for (TAreaInfo& entry : entries_) {
    // A move exchanges two positions, so entries of `to` take `from` in return.
    if (entry.Uplink == from)
      entry.Uplink = to;
    else if (entry.Uplink == to)
      entry.Uplink = from;
  }
  // Before compares the uplinks' addresses through links_, so the order is rebuilt after the move.
  Sort();
  Changed();
}

void TAreaManager::UplinkDeleted(int index) {
  std::erase_if(entries_, [index](const TAreaInfo& e) { return e.Uplink == index; });
  // Lowering every higher position by one keeps their relative order, so no sort is needed: with
  // uplinks 0, 1, 2 and 1 deleted, the entries of 2 become 1.
  for (TAreaInfo& entry : entries_)
    if (entry.Uplink > index) --entry.Uplink;
  Changed();
}
