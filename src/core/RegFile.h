#pragma once
// The store's file form. FormatRegText writes a key tree as REGEDIT4 text;
// ParseRegText reads REGEDIT4 and UTF-16LE "Windows Registry Editor Version
// 5.00" exports into the list of changes the file asks for, so that a file
// is applied only once all of it has parsed.
//
// Texts that contain CR, LF or NUL cannot stand between quotes on one line;
// they are written as hex(1) (the string's bytes followed by one 00
// terminator, as regedit writes REG_SZ in hex form) and read back unchanged.
//
// Texts of a UTF-16 export become single-byte texts (Windows-1252) when every
// character has a byte there, else wide texts (UTF-16LE binaries, as the
// store keeps wide texts), so no character is lost. Key and value names are
// single bytes in the store: a name outside Windows-1252 is refused.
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
// a key line must name `rootPath` or a key below it. Throws ERegistryFormat
// naming `sourceName` and the first line that is malformed or names any
// other key.
std::vector<TRegChange> ParseRegText(std::string_view bytes, std::string_view rootPath, std::string_view sourceName);

void ApplyRegChanges(TRegKey& root, const std::vector<TRegChange>& changes);
