#pragma once
// The check value of a nodelist or point list: the first line ends with a
// decimal number that, taken modulo 65536, equals the CRC-16/XMODEM of
// everything after the first line's LF up to, not including, a final EOF
// character (0x1A).
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr char ListEofChar = '\x1A';

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final
// XOR. `crc` continues the value of the bytes before `bytes`.
uint16_t ListCrc16(std::string_view bytes, uint16_t crc = 0);

// The check value a first line (without its LF) names: its trailing digits
// modulo 65536; none without trailing digits.
std::optional<uint16_t> ListHeaderCheckValue(std::string_view firstLine);

// True when `list` (a whole list file, with or without its final EOF) carries
// a first line that ends with digits and its body matches them. A file
// without LF, or a first line without trailing digits, fails.
bool ListCheckValueOk(std::string_view list);
