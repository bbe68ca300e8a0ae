#pragma once
// The description a file to be hatched carries itself: the lines of the
// "file_id.diz" inside its archive (the name in any case), read in code
// page 437. The archive is unpacked into a working directory of its own,
// "~HBHatch" + a fresh packet name + ".tmp" below `workRoot`, created
// exclusively and removed again with everything in it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TPckList;

// The longest file_id.diz taken; anything beyond is left out.
inline constexpr size_t MaxDescriptionBytes = 64 * 1024;

// No value when no packer recognises the file or no working directory can
// be made: the description stays as it was. An empty list when the archive
// could not be unpacked or holds no readable file_id.diz.
std::optional<std::vector<std::u16string>> ArchiveDescription(const std::filesystem::path& file,
                                                              const TPckList& packers,
                                                              const std::filesystem::path& workRoot);
