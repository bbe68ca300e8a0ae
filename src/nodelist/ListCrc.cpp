#include "nodelist/ListCrc.h"

#include <array>

namespace {
// Tables[0] advances the CRC by one byte; Tables[k] gives the effect of a
// byte followed by k zero bytes, so eight bytes take one step (lists are
// megabytes long and are checked twice per difference file).
using TTables = std::array<std::array<uint16_t, 256>, 8>;
constexpr TTables MakeTables() {
  TTables t{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t crc = static_cast<uint16_t>(b << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    t[0][b] = crc;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (unsigned b = 0; b < 256; ++b)
      t[k][b] = static_cast<uint16_t>((t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 8]);
  return t;
}
constexpr TTables Tables = MakeTables();
}  // namespace

uint16_t ListCrc16(std::string_view bytes, uint16_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8)
    crc = Tables[7][(crc >> 8) ^ p[0]] ^ Tables[6][(crc & 0xFF) ^ p[1]] ^ Tables[5][p[2]] ^ Tables[4][p[3]] ^
          Tables[3][p[4]] ^ Tables[2][p[5]] ^ Tables[1][p[6]] ^ Tables[0][p[7]];
  for (; n > 0; --n, ++p) crc = static_cast<uint16_t>((crc << 8) ^ Tables[0][(crc >> 8) ^ *p]);
  return crc;
}

std::optional<uint16_t> ListHeaderCheckValue(std::string_view first) {
  while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) first.remove_suffix(1);
  size_t digits = first.size();
  while (digits > 0 && first[digits - 1] >= '0' && first[digits - 1] <= '9') --digits;
  if (digits == first.size()) return std::nullopt;
  // Only the value modulo 65536 counts, so an overlong number cannot overflow.
  uint32_t expected = 0;
  for (char c : first.substr(digits)) expected = (expected * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  return static_cast<uint16_t>(expected);
}

bool ListCheckValueOk(std::string_view list) {
  const size_t lf = list.find('\n');
  if (lf == std::string_view::npos) return false;
  const std::optional<uint16_t> expected = ListHeaderCheckValue(list.substr(0, lf));
  std::string_view body = list.substr(lf + 1);
  if (!body.empty() && body.back() == ListEofChar) body.remove_suffix(1);
  return expected && ListCrc16(body) == *expected;
}
