#include "mailer/MBList.h"


#include "core/WinRegistry.h"

namespace {

constexpr const char* ItemPrefix = "Mailbox";

std::string ItemKey(const std::string& listKey, int n) {
  return listKey + "\\" + ItemPrefix + std::to_string(n);
}

}  // namespace

int TMBList::AddMailBox(std::unique_ptr<TMailBox> box) {
  const std::u16string name = box->Name;
  return Add(name, std::move(box));
}

void TMBList::Delete(int i) {
  if (i < 0 || i >= Count())
    return;
  TPubLst::Delete(i);
  if (OnItemDeleted)
    OnItemDeleted(i);
}

void TMBList::MoveUp(int i) {
  if (i > 0 && i < Count())
    SwapNeighbours(i, i - 1);
}

void TMBList::MoveDown(int i) {
  if (i >= 0 && i < Count() - 1)
    SwapNeighbours(i, i + 1);
}

void TMBList::SwapNeighbours(int i, int j) {
  if (i < j)
    TPubLst::MoveDown(i);
  else
    TPubLst::MoveUp(i);
  if (OnItemMoved)
    OnItemMoved(i, j);
}

bool TMBList::Load(const TWinRegistry& store, const std::string& key, bool wide) {
  if (!store.ValueExists(key, "Count"))
    return false;
  BeginUpdate();
  Clear();
  const int count = store.ReadInteger(key, "Count", 0);
  for (int n = 1; n <= count; ++n) {
    auto box = std::make_unique<TMailBox>();
    box->Load(store, ItemKey(key, n), wide);
    AddMailBox(std::move(box));
  }
  EndUpdate();
  return true;
}

void TMBList::LoadConfigured(const TWinRegistry& store) {
  if (!Load(store, ListKey, true))
    Load(store, LegacyListKey, false);
}

void TMBList::Save(TWinRegistry& store, const std::string& key) const {
  for (int i = 0; i < Count(); ++i)
    Item(i)->Save(store, ItemKey(key, i + 1));
  store.WriteInteger(key, "Count", Count());
  store.RemoveItemsAbove(key, ItemPrefix, Count());
}
