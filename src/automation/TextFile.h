#pragma once
// The lines of a text file the user names (answers, auto-send texts): UTF-8,
// or 8-bit text in a chosen character set. Line ends LF or CR LF.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Files above this size are refused: they are texts for a message.
inline constexpr uintmax_t MaxTextFileBytes = 1 << 20;

// nullopt when the file cannot be read or is larger than MaxTextFileBytes.
// `charset` 0: UTF-8, else a message character set code to decode with.
std::optional<std::vector<std::u16string>> ReadTextLines(const std::filesystem::path& file, uint8_t charset = 0);
