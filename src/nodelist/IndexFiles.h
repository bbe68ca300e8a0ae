#pragma once
// The compiled index: nine files, all little-endian. "Addresses.Index"
// holds one 32-byte record per entry in address order; each of the four
// text kinds has a data file (texts, each ending with CR) and an index
// file (one 32-bit data offset per entry, in the order of the texts).
//
// The compiler writes every index into a new set directory "Index.XXXXXX"
// of the index directory and then points the symbolic link "Current" at it
// in one rename, so a reader opens either the whole old set or the whole
// new one. An index directory without "Current" is read as a set itself.
#include <array>
#include <cstddef>
#include <filesystem>

namespace IndexFile {
inline constexpr const char* Addresses = "Addresses.Index";
inline constexpr const char* CurrentLink = "Current";
inline constexpr const char* SetPrefix = "Index.";
inline constexpr size_t RecordSize = 32;
inline constexpr size_t OffsetSize = 4;
// Longest text a data file holds, with its CR: a text is read in one piece.
inline constexpr size_t TextRead = 256;
}  // namespace IndexFile

// The four text kinds in the order of their fields in an address record.
enum class TTextKind { Names, Sysops, Cities, Misc };
inline constexpr std::array<TTextKind, 4> TextKinds = {TTextKind::Names, TTextKind::Sysops, TTextKind::Cities,
                                                       TTextKind::Misc};
const char* IndexFileName(TTextKind kind);  // "Names.Index" ...
const char* DataFileName(TTextKind kind);   // "Names.Data" ...

// The directory whose nine files are the current index of `indexDir`.
std::filesystem::path CurrentIndexSet(const std::filesystem::path& indexDir);
