#pragma once
// What the import takes from the inbound directory: mail bundles named with
// a day of the week and a digit (".mo0" ... ".su9", letters in any case)
// and packets (".pk" and one more character, any case), and the moves of
// tossed files. Only regular files count: a symbolic link is never read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// 0 (Monday) ... 6 (Sunday) for a bundle name, -1 for any other name.
int BundleDay(std::string_view fileName);
bool IsPacketName(std::string_view fileName);

// Bundle names in the order of the days, Monday first, and by name within a day.
std::vector<std::string> ListBundles(const std::filesystem::path& directory);
// Packet names sorted by name.
std::vector<std::string> ListPackets(const std::filesystem::path& directory);

// Moves `file` into `directory` under `name`, replacing a file of that
// name: a rename, or across file systems a copy that is flushed to the
// disk before the original is removed. The caller flushes both directories
// (SyncDirectory) after a batch of moves. Throws EIoError.
void MoveFileInto(const std::filesystem::path& file, const std::filesystem::path& directory, const std::string& name);
// Moves `file` into `directory` without replacing anything: a taken name
// gets a counter before its extension. Returns the name used. The caller
// flushes the directories. Throws EIoError.
std::string MoveFileUnique(const std::filesystem::path& file, const std::filesystem::path& directory);
// Clears the way for the directory `name` below `inbound`: whatever else
// holds that name (a file, a symbolic link) is moved aside within the
// inbound without replacing anything. Returns the name it got; none when
// the way was clear. The caller flushes the inbound. Throws EIoError.
std::optional<std::string> ClearDirectoryName(const std::filesystem::path& inbound, std::string_view name);
