#include "outbound/PacketHeader.h"

#include <algorithm>

#include "core/LittleEndian.h"

void StorePacketHeader(const TPacketHeader& h, uint8_t out[PacketHeaderSize]) {
  PutLE16(out + 0, h.OrigNode);
  PutLE16(out + 2, h.DestNode);
  PutLE16(out + 4, h.Year);
  PutLE16(out + 6, h.Month);
  PutLE16(out + 8, h.Day);
  PutLE16(out + 10, h.Hour);
  PutLE16(out + 12, h.Minute);
  PutLE16(out + 14, h.Second);
  PutLE16(out + 16, h.Baud);
  PutLE16(out + 18, h.PacketType);
  PutLE16(out + 20, h.OrigNet);
  PutLE16(out + 22, h.DestNet);
  out[24] = h.ProductCodeLow;
  out[25] = h.RevisionMajor;
  std::copy(h.Password.begin(), h.Password.end(), out + 26);
  PutLE16(out + 34, h.OrigZone);
  PutLE16(out + 36, h.DestZone);
  PutLE16(out + 38, h.AuxNet);
  PutLE16(out + 40, h.CapabilityValidation);
  out[42] = h.ProductCodeHigh;
  out[43] = h.RevisionMinor;
  PutLE16(out + 44, h.Capability);
  PutLE16(out + 46, h.OrigZoneExt);
  PutLE16(out + 48, h.DestZoneExt);
  PutLE16(out + 50, h.OrigPoint);
  PutLE16(out + 52, h.DestPoint);
  std::copy(h.ProductData.begin(), h.ProductData.end(), out + 54);
}

TPacketHeader LoadPacketHeader(const uint8_t in[PacketHeaderSize]) {
  TPacketHeader h;
  h.OrigNode = GetLE16(in + 0);
  h.DestNode = GetLE16(in + 2);
  h.Year = GetLE16(in + 4);
  h.Month = GetLE16(in + 6);
  h.Day = GetLE16(in + 8);
  h.Hour = GetLE16(in + 10);
  h.Minute = GetLE16(in + 12);
  h.Second = GetLE16(in + 14);
  h.Baud = GetLE16(in + 16);
  h.PacketType = GetLE16(in + 18);
  h.OrigNet = GetLE16(in + 20);
  h.DestNet = GetLE16(in + 22);
  h.ProductCodeLow = in[24];
  h.RevisionMajor = in[25];
  std::copy(in + 26, in + 34, h.Password.begin());
  h.OrigZone = GetLE16(in + 34);
  h.DestZone = GetLE16(in + 36);
  h.AuxNet = GetLE16(in + 38);
  h.CapabilityValidation = GetLE16(in + 40);
  h.ProductCodeHigh = in[42];
  h.RevisionMinor = in[43];
  h.Capability = GetLE16(in + 44);
  h.OrigZoneExt = GetLE16(in + 46);
  h.DestZoneExt = GetLE16(in + 48);
  h.OrigPoint = GetLE16(in + 50);
  h.DestPoint = GetLE16(in + 52);
  std::copy(in + 54, in + 58, h.ProductData.begin());
  return h;
}

TFidoAddr PacketOrigin(const TPacketHeader& header, uint16_t defaultZone) {
  TFidoAddr origin{header.OrigZone != 0 ? header.OrigZone : defaultZone, header.OrigNet, header.OrigNode, 0};
  uint16_t validation = static_cast<uint16_t>((header.CapabilityValidation >> 8) | (header.CapabilityValidation << 8));
  if ((header.Capability & CapabilityType2Plus) != 0 && validation == header.Capability) {
    origin.Point = header.OrigPoint;
    if (origin.Net == 0xFFFF && origin.Point != 0) origin.Net = header.AuxNet;
  }
  return origin;
}
