#include "msgbase/text/TextGroupList.h"

#include <algorithm>

#include "core/WinRegistry.h"

namespace {

constexpr const char* ItemPrefix = "Textgroup";

std::string ItemKey(const std::string& key, int n) { return key + "\\" + ItemPrefix + std::to_string(n); }

}  // namespace

int TTGList::AddTextGroup(std::unique_ptr<TTextGroup> group) {
  const std::u16string name = group->Name;
  return Add(name, std::move(group));
}

void TTGList::RenameTextGroup(int i, const std::u16string& name) {
  Item(i)->Name = name;
  SetName(i, name);
}

void TTGList::LoadTextGroups(const TWinRegistry& store, const std::string& key) { LoadGroups(store, key, true); }

void TTGList::LoadLegacyTextGroups(const TWinRegistry& store, const std::string& key) {
  LoadGroups(store, key, false);
}

void TTGList::LoadGroups(const TWinRegistry& store, const std::string& key, bool wide) {
  BeginUpdate();
  Clear();
  const int32_t count = store.ReadCount(key, ItemPrefix);
  for (int n = 1; n <= count; ++n) {
    auto group = std::make_unique<TTextGroup>();
    group->Load(store, ItemKey(key, n), wide);
    AddTextGroup(std::move(group));
  }
  EndUpdate();
}

void TTGList::SaveTextGroups(TWinRegistry& store, const std::string& key) const {
  for (int i = 0; i < Count(); ++i) Item(i)->Save(store, ItemKey(key, i + 1));
  store.WriteInteger(key, "Count", Count());
  store.RemoveItemsAbove(key, ItemPrefix, Count());
}

int RemapGroupIndexAfterDelete(int index, int deleted) {
  if (index == deleted) return -1;
  return index > deleted ? index - 1 : index;
}

int RemapGroupIndexAfterSwap(int index, int a, int b) {
  if (index == a) return b;
  if (index == b) return a;
  return index;
}

TTextGroup* TVPTexts::GroupAt(int index) const { return index >= 0 && index < Count() ? Item(index) : nullptr; }

void TVPTexts::Load(const TWinRegistry& store) {
  if (store.KeyExists(ListKey))
    LoadTextGroups(store, ListKey);
  else
    LoadLegacyTextGroups(store, LegacyListKey);
}

void TVPTexts::Save(TWinRegistry& store) const { SaveTextGroups(store, ListKey); }

void TVPTexts::DeleteTextGroup(int i) {
  if (i < 0 || i >= Count()) return;
  BeginUpdate();
  Delete(i);
  NotifyIndexObservers([i](int index) { return RemapGroupIndexAfterDelete(index, i); });
  EndUpdate();
}

void TVPTexts::MoveTextGroupUp(int i) {
  if (i > 0 && i < Count()) SwapGroups(i, i - 1);
}

void TVPTexts::MoveTextGroupDown(int i) {
  if (i >= 0 && i < Count() - 1) SwapGroups(i, i + 1);
}

void TVPTexts::SwapGroups(int a, int b) {
  BeginUpdate();
  if (a < b)
    MoveDown(a);
  else
    MoveUp(a);
  NotifyIndexObservers([a, b](int index) { return RemapGroupIndexAfterSwap(index, a, b); });
  EndUpdate();
}

int TVPTexts::AddIndexObserver(std::function<void(const TTextGroupRemap&)> observer) {
  indexObservers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

void TVPTexts::RemoveIndexObserver(int id) {
  std::erase_if(indexObservers_, [id](const auto& o) { return o.first == id; });
}

// Observers may remove themselves while being told, so they are told from a
// copy of the set.
void TVPTexts::NotifyIndexObservers(const TTextGroupRemap& remap) {
  for (const auto& observer : decltype(indexObservers_)(indexObservers_)) observer.second(remap);
}
