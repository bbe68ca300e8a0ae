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

bool TMBList::Load(const TWinRegistry& store, const std::string& key, bool wide) {
  if (!store.ValueExists(key, "Count"))
    return false;
  BeginUpdate();
  Clear();
  const int count = store.ReadCount(key, ItemPrefix);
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
