#pragma once
// One key of the configuration store's tree: named subkeys and named values.
// Names keep the case they were first written with and are compared without
// regard to ASCII case, so iteration is in case-insensitive order (the order
// the store file is written in).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/RegValue.h"

struct TRegNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

bool RegNameEqual(std::string_view a, std::string_view b);

// Wide texts are stored as binaries of UTF-16LE code units, 2 bytes each,
// without terminator; an odd last byte is ignored when reading.
std::u16string WideFromBytes(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> WideToBytes(std::u16string_view text);

// Splits a key path at "\"; empty components (leading, trailing or doubled
// separators) are dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

class TRegKey {
public:
  using TChildren = std::map<std::string, std::unique_ptr<TRegKey>, TRegNameLess>;
  using TValues = std::map<std::string, TRegValue, TRegNameLess>;

  const TChildren& Children() const { return children_; }
  const TValues& Values() const { return values_; }

  const TRegKey* Find(const std::vector<std::string>& path) const;
  TRegKey* Find(const std::vector<std::string>& path);
  // Walks the path, creating missing keys.
  TRegKey& Ensure(const std::vector<std::string>& path);
  // Removes the key at `path` with everything below it; an empty path
  // empties this key.
  void Remove(const std::vector<std::string>& path);
  void RemoveChild(std::string_view name);

  const TRegValue* Value(std::string_view name) const;
  void SetValue(std::string_view name, TRegValue value);
  void RemoveValue(std::string_view name);
  void Clear();

private:
  TChildren children_;
  TValues values_;
};
