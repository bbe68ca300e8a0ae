#pragma once
// The kinds of message areas, as stored in an area's settings (one byte;
// stored values outside the table are kept as they are and treated as
// "not used").
#include <cstdint>
#include <string>
#include <string_view>

namespace AreaType {
inline constexpr uint8_t Echomail = 0;
inline constexpr uint8_t Badmail = 1;   // messages that fit no area
inline constexpr uint8_t Dupes = 2;
inline constexpr uint8_t Netmail = 3;
inline constexpr uint8_t Unused = 4;
inline constexpr uint8_t Separator = 5;  // a list entry that only divides the list
inline constexpr uint8_t Report = 6;     // reports of import, export, mailer and nodelist runs
inline constexpr uint8_t Prototype = 7;  // settings template, no files
inline constexpr uint8_t Internal = 8;   // the user's own folders
inline constexpr uint8_t Email = 9;
inline constexpr uint8_t Newsgroup = 10;
}  // namespace AreaType

// Short English name of the type for command output ("echomail", "netmail",
// ...; "type N" for a value outside the table).
std::string AreaTypeName(uint8_t type);
