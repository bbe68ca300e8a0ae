/*
 * Read copies a key's values and, recursively, its subkeys into a TStoredKey held apart from the
 * store, and a missing key gives an empty one. Write deletes the target key first and then lets
 * WriteBelow re-create every value and child under it, so the copy replaces what was there instead
 * of merging with it.
 */
#include "core/StoredKey.h"

TStoredKey TStoredKey::Read(const TWinRegistry& store, const std::string& key) {
  TStoredKey stored;
  if (!store.KeyExists(key)) return stored;
  for (const std::string& name : store.ValueNames(key))
    if (const TRegValue* value = store.FindValue(key, name)) stored.values_[name] = *value;
  for (const std::string& child : store.SubKeys(key)) stored.children_[child] = Read(store, key + "\\" + child);
  return stored;
}

void TStoredKey::Write(TWinRegistry& store, const std::string& key) const {
  // Deleting first means values and subkeys that this content lacks do not linger under the target
  // key.
  store.DeleteKey(key);
  if (!Empty()) WriteBelow(store, key);
}

void TStoredKey::WriteBelow(TWinRegistry& store, const std::string& key) const {
  for (const auto& [name, value] : values_) store.SetValue(key, name, value);
  for (const auto& [name, child] : children_) child.WriteBelow(store, key + "\\" + name);
}

const TRegValue* TStoredKey::Value(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}
