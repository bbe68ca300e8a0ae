#pragma once
// The counters of a closed area kept beside its index (".Counters"), so a
// start need not read every index to count. The file is a cache: it names
// the index file it was counted from (size, modification time, inode) and
// the area's import mark; anything that changed the index since, or a file
// that is missing, short or damaged, makes it unusable and the area counts
// from its index as before. It is never needed for the messages themselves.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "msgbase/storage/AreaCounters.h"

struct TStoredCounters {
  int32_t Count = 0;
  TAreaCounters Counters;
};

// The counters written for `index` as it is now and for `lastImport`; none
// when they do not belong to it.
std::optional<TStoredCounters> ReadAreaCounters(const std::filesystem::path& file, const std::filesystem::path& index,
                                                int32_t lastImport);

// Writes the counters of `index` as it is now. A failure only costs the next
// start a count from the index, so it is not reported.
void WriteAreaCounters(const std::filesystem::path& file, const std::filesystem::path& index, int32_t lastImport,
                       const TStoredCounters& counters);
