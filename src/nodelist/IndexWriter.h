#pragma once
// Writes the compiled index from the entries of all lists: sorted by
// address, of several entries with one address the first in list order
// kept; each text kind sorted byte-wise, equal neighbouring names, sysops
// and locations stored once ("Misc.Data" keeps one text per entry). The
// new set becomes current in one step (see IndexFiles.h); older sets are
// removed, while readers that still hold their files open keep reading
// them until they reopen.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "nodelist/ListParser.h"

struct TIndexStats {
  size_t Records = 0;
  size_t DuplicatesRemoved = 0;
};

// `entries` is reordered. An empty text is stored as `unknownText`.
// Throws EIoError when a file cannot be written; the current index then
// stays as it was.
TIndexStats WriteIndexSet(const std::filesystem::path& indexDir, std::vector<TNLEntry>& entries,
                          std::string_view unknownText);
