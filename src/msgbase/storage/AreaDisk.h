#pragma once
// The files of one area beside its base path, and the few file steps every
// part of TArea takes (Area.h). Only the area's own sources include this.
//
// The names: the index and body files, the temporary files a rewrite or the
// first append builds before the rename that makes them current, the new
// index of a compaction (its presence marks a compaction to complete), and
// the copies of index files that held whole records which could not be kept,
// and the counters kept for the closed area.
#include <filesystem>
#include <string_view>

namespace AreaDisk {
inline constexpr std::string_view IndexExt = ".PackedIndex";
inline constexpr std::string_view BodyExt = ".PackedBody";
inline constexpr std::string_view IndexTempExt = ".$PX";
inline constexpr std::string_view BodyTempExt = ".ODY";
inline constexpr std::string_view CompactedIndexExt = ".$CX";
inline constexpr std::string_view DamagedIndexExt = ".DamagedIndex";
// The counters of the closed area (AreaCountersFile.h).
inline constexpr std::string_view CountersExt = ".Counters";

// Whether the file exists; an error counts as no.
bool Exists(const std::filesystem::path& p);
// Removes the file if it is there; an error is ignored.
void RemoveIfPresent(const std::filesystem::path& p);
// Throws EIoError when the rename fails.
void Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Writes an empty body file (its magic alone) atomically.
void CreateBodyFile(const std::filesystem::path& file);
}  // namespace AreaDisk
