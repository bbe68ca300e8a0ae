#pragma once
// The store's file form. FormatRegText writes a key tree as REGEDIT4 text;
// ParseRegText reads REGEDIT4 and UTF-16LE "Windows Registry Editor Version
// 5.00" exports into the list of changes the file asks for, so that a file
// is applied only once all of it has parsed.
//
// Texts that contain CR, LF or NUL cannot stand between quotes on one line;
// they are written as hex(1) (the string's bytes followed by one 00
// terminator, as regedit writes REG_SZ in hex form) and read back unchanged.
#include <string>
#include <string_view>
#include <vector>

#include "core/RegKey.h"

struct TRegChange {
  enum class TOp { DeleteKey, OpenKey, SetValue, DeleteValue };
  TOp Op = TOp::OpenKey;
  std::vector<std::string> Path;  // DeleteKey, OpenKey: relative to the root
  std::string Name;               // SetValue, DeleteValue: in the key opened last
  TRegValue Value;                // SetValue
};

// Keys in depth-first order, subkeys and values sorted without regard to
// case, the default value as @, lines ending in CRLF.
std::string FormatRegText(const TRegKey& root, std::string_view rootPath);

// Keys are accepted with or without a "HKEY_CURRENT_USER\" or "HKCU\" prefix;
// keys outside `rootPath` are checked for syntax and otherwise ignored.
// Throws ERegistryFormat naming the first malformed line.
std::vector<TRegChange> ParseRegText(std::string_view bytes, std::string_view rootPath);

void ApplyRegChanges(TRegKey& root, const std::vector<TRegChange>& changes);
