#pragma once
// CRC-32 of ISO-HDLC / IEEE 802.3 (reflected 0xEDB88320, init and final
// complement). An empty buffer gives 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

uint32_t Crc32(const void* buffer, size_t length);
uint32_t StrCrc32(std::string_view text);
