#pragma once
// CRC-32 of ISO-HDLC / IEEE 802.3 (reflected 0xEDB88320, init and final
// complement). An empty buffer gives 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

uint32_t Crc32(const void* buffer, size_t length);
// The CRC of data whose start had the CRC `previous` (0 for no data) and
// which goes on with `buffer`: a stream's CRC block by block.
uint32_t Crc32Continue(uint32_t previous, const void* buffer, size_t length);
uint32_t StrCrc32(std::string_view text);
