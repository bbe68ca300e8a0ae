#include "core/Crc32.h"

#include <array>

namespace {

// Slicing by eight: Tables[k][n] is the CRC of byte n followed by k zero
// bytes, so eight bytes are folded in with eight independent lookups. The
// result equals the byte-at-a-time form of Tables[0].
using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr TCrcTables MakeTables() {
  TCrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
  return tables;
}

constexpr TCrcTables Tables = MakeTables();

}  // namespace

uint32_t Crc32(const void* buffer, size_t length) { return Crc32Continue(0, buffer, length); }

uint32_t Crc32Continue(uint32_t previous, const void* buffer, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t crc = ~previous;
  for (; length >= 8; bytes += 8, length -= 8) {
    uint32_t low = crc ^ (uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                          uint32_t{bytes[3]} << 24);
    crc = Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^
          Tables[4][low >> 24] ^ Tables[3][bytes[4]] ^ Tables[2][bytes[5]] ^ Tables[1][bytes[6]] ^
          Tables[0][bytes[7]];
  }
  for (; length > 0; ++bytes, --length) crc = Tables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t StrCrc32(std::string_view text) { return Crc32(text.data(), text.size()); }
