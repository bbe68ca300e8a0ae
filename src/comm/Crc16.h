#pragma once
// The two CRC-16 forms of the wire protocols. Crc16: CRC-16/XMODEM
// (polynomial 0x1021, initial 0, not reflected, no final complement), used
// by ZModem and EMSI. Crc16X25: the reflected polynomial 0x8408 with
// initial 0xFFFF and no final complement; a Hydra sender stores its
// complement low byte first, so that a receiver running Crc16X25 over data
// and stored CRC gets Crc16X25Residue.
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint16_t Crc16X25Residue = 0xF0B8;

uint16_t Crc16(const void* buffer, size_t count);
uint16_t StrCrc16(std::string_view text);
uint16_t Crc16X25(const void* buffer, size_t count);
