/*
 * Table-driven CRC-16 in two bit orders. Each table entry is the remainder of one byte after eight
 * shift-and-xor rounds, so the loops below fold in a whole byte per step instead of eight single
 * bits.
 */
#include "comm/Crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeXModemTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> MakeX25Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr auto XModemTable = MakeXModemTable();
constexpr auto X25Table = MakeX25Table();

}  // namespace

uint16_t Crc16(const void* buffer, size_t count) {
  auto* p = static_cast<const uint8_t*>(buffer);
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) {
    // MSB-first: the CRC's high byte xored with the data byte picks the entry, which is xored into
    // the CRC shifted left by 8.
    crc = static_cast<uint16_t>((crc << 8) ^ XModemTable[((crc >> 8) ^ p[i]) & 0xFF]);
  }
  return crc;
}

uint16_t StrCrc16(std::string_view text) { return Crc16(text.data(), text.size()); }

uint16_t Crc16X25(const void* buffer, size_t count) {
  auto* p = static_cast<const uint8_t*>(buffer);
  uint16_t crc = 0xFFFF;
  // Reflected form: the low byte selects the entry and the CRC shifts right.
  for (size_t i = 0; i < count; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ X25Table[(crc ^ p[i]) & 0xFF]);
  return crc;
}
