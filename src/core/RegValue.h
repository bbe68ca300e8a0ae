#pragma once
// One value of the configuration store: its kind and its data. Shared by
// the store (TWinRegistry), its tree (TRegKey) and the store file's reader
// and writer, none of which needs another's header for it.
#include <cstdint>
#include <string>
#include <vector>

enum class TRegValueKind { String, Integer, Binary };

struct TRegValue {
  TRegValueKind Kind = TRegValueKind::String;
  std::string Text;           // String: the single-byte text
  int32_t Number = 0;         // Integer
  std::vector<uint8_t> Data;  // Binary (wide texts are UTF-16LE binaries)
  friend bool operator==(const TRegValue&, const TRegValue&) = default;
};
