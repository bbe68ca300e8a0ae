#pragma once
// The stored area list of one uplink and kind, in the message base
// directory, named "zone.net.node.point.EchoAreas" (or ".FileAreas") after
// the uplink's address. Content: the UTF-8 byte order mark, then one record
// per area: "*" (ordered) or "." (not ordered), a blank, the name, a blank,
// the description in UTF-8, CR LF. A file of the older form has no mark and
// Windows-1252 descriptions.
//
// Writing replaces the file atomically (write, sync, rename), so a failure
// leaves the previous list whole; it throws EIoError naming the file.
#include <filesystem>
#include <string>
#include <vector>

#include "core/FidoAddr.h"

struct TStoredAreaEntry {
  bool Linked = false;
  std::string Name;
  std::u16string Description;
  friend bool operator==(const TStoredAreaEntry&, const TStoredAreaEntry&) = default;
};

struct TStoredAreaList {
  std::vector<TStoredAreaEntry> Entries;  // in file order
  // A line with an unknown status mark ended the reading; the entries
  // before it are kept.
  bool BadFormat = false;
};

std::string AreaListFileName(TFidoAddr uplink, const std::string& extension);

// A file that is missing or cannot be read gives no entries. Names that
// cannot name an area are skipped with a log line; names are upper-cased.
TStoredAreaList ReadAreaListFile(const std::filesystem::path& file);
void WriteAreaListFile(const std::filesystem::path& file, const std::vector<TStoredAreaEntry>& entries);
