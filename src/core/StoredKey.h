#pragma once
// A key of the configuration store with its values and everything below it,
// held apart from the store. Objects that keep a stored form the program
// does not interpret itself carry it this way, so that it survives when the
// object is saved under another key than it was read from.
#include <map>
#include <string>

#include "core/RegKey.h"
#include "core/WinRegistry.h"

class TStoredKey {
public:
  // The key `key` as the store holds it (empty when it does not exist).
  static TStoredKey Read(const TWinRegistry& store, const std::string& key);
  // Replaces the key `key` by this content; an empty content removes it.
  void Write(TWinRegistry& store, const std::string& key) const;

  bool Empty() const { return values_.empty() && children_.empty(); }
  void SetValue(const std::string& name, TRegValue value) { values_[name] = std::move(value); }
  const TRegValue* Value(const std::string& name) const;

  friend bool operator==(const TStoredKey&, const TStoredKey&) = default;

private:
  void WriteBelow(TWinRegistry& store, const std::string& key) const;

  std::map<std::string, TRegValue, TRegNameLess> values_;
  std::map<std::string, TStoredKey, TRegNameLess> children_;
};
