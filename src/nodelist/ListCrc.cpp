#include "nodelist/ListCrc.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t crc = static_cast<uint16_t>(b << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[b] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> Table = MakeTable();
}  // namespace

uint16_t ListCrc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) crc = static_cast<uint16_t>((crc << 8) ^ Table[((crc >> 8) ^ c) & 0xFF]);
  return crc;
}

bool ListCheckValueOk(std::string_view list) {
  const size_t lf = list.find('\n');
  if (lf == std::string_view::npos) return false;
  std::string_view first = list.substr(0, lf);
  while (!first.empty() && (first.back() == '\r' || first.back() == ' ')) first.remove_suffix(1);
  size_t digits = first.size();
  while (digits > 0 && first[digits - 1] >= '0' && first[digits - 1] <= '9') --digits;
  if (digits == first.size()) return false;
  // Only the value modulo 65536 counts, so an overlong number cannot overflow.
  uint32_t expected = 0;
  for (char c : first.substr(digits)) expected = (expected * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  std::string_view body = list.substr(lf + 1);
  if (!body.empty() && body.back() == ListEofChar) body.remove_suffix(1);
  return ListCrc16(body) == expected;
}
