#pragma once
// Names from outside (area tags, names in packets, TIC files, archives and
// remote systems) reduced to one file name component that stays inside the
// directory it is joined to and cannot be taken for an option by a program
// that receives it as an argument.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Longest component produced by default: room is left for the extensions
// the program appends (".PackedIndex", ".$PX" ...) within the 255 bytes a
// file name may have.
inline constexpr size_t SafeFileNameMaxBytes = 200;

// The result is never empty, ".", ".." or any other name of dots only,
// never begins with "-", and holds no "/", no NUL and no control character
// (codes 1-31 and 127): each of those becomes "_". Names longer than
// `maxBytes` are cut. Every other byte is kept as it is, so a name that is
// already safe comes back unchanged.
std::string SafeFileNameComponent(std::string_view name, size_t maxBytes = SafeFileNameMaxBytes);

// `name` made safe within the longest file name, with "_n" before its
// extension when n > 0: the n-th candidate when earlier names are taken. A
// long name loses the end of its stem, never its extension (from the last
// dot, when short) nor the suffix: the extension decides what later steps do
// with the file.
std::string NumberedSafeFileName(std::string_view name, uint64_t n);

// True when a name from outside can be used as it stands as one file name
// component: SafeFileNameComponent keeps it unchanged, and it holds no "\"
// or ":" and is no DOS device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// with any extension), which other systems sharing the files would take
// for a device or a path.
bool IsPlainFileName(std::string_view name);
