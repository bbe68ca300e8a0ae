#pragma once
// The 58-byte header of a type 2 FidoNet packet with the type 2+ fields
// (FSC-0039/FSC-0048 layout). Little-endian, no gaps; StorePacketHeader and
// LoadPacketHeader convert field by field, and a load followed by a store
// gives back the same 58 bytes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/FidoAddr.h"

inline constexpr size_t PacketHeaderSize = 58;
inline constexpr uint16_t PacketType2 = 2;
// The capability bit of a type 2+ packet.
inline constexpr uint16_t CapabilityType2Plus = 0x0001;

struct TPacketHeader {
  uint16_t OrigNode = 0;
  uint16_t DestNode = 0;
  uint16_t Year = 0;
  uint16_t Month = 0;  // 0 = January
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Baud = 0;
  uint16_t PacketType = PacketType2;
  uint16_t OrigNet = 0;
  uint16_t DestNet = 0;
  uint8_t ProductCodeLow = 0;
  uint8_t RevisionMajor = 0;
  std::array<char, 8> Password{};  // NUL-padded, not NUL-terminated
  uint16_t OrigZone = 0;           // offset 34: the zones the reader uses
  uint16_t DestZone = 0;           // offset 36
  uint16_t AuxNet = 0;
  uint16_t CapabilityValidation = 0;  // byte-swapped copy of Capability
  uint8_t ProductCodeHigh = 0;
  uint8_t RevisionMinor = 0;
  uint16_t Capability = 0;
  uint16_t OrigZoneExt = 0;  // offset 46: the type 2+ copies of the zones
  uint16_t DestZoneExt = 0;  // offset 48
  uint16_t OrigPoint = 0;
  uint16_t DestPoint = 0;
  std::array<uint8_t, 4> ProductData{};

  friend bool operator==(const TPacketHeader&, const TPacketHeader&) = default;
};

void StorePacketHeader(const TPacketHeader& h, uint8_t out[PacketHeaderSize]);
TPacketHeader LoadPacketHeader(const uint8_t in[PacketHeaderSize]);

// The packet's origin address: zone (or `defaultZone`), net, node and, for
// type 2+ packets, point (with the net from AuxNet for a point that gives
// net 0xFFFF).
TFidoAddr PacketOrigin(const TPacketHeader& header, uint16_t defaultZone);
