#pragma once
// The single-byte code pages the program converts between: code page 437 (the
// DOS code page of FidoNet texts) and Windows-1252. Each table maps a byte to
// its Unicode character. Bytes 0x00-0x7F are ASCII in both. The five bytes
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value, as Windows does.
#include <array>

extern const std::array<char16_t, 256> Cp437Unicode;
extern const std::array<char16_t, 256> Cp1252Unicode;
