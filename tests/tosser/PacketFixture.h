/*
 * Builds packet files byte by byte. SamplePacketHeader fills a header, and HeaderBytes stores it
 * with StorePacketHeader. PacketBytes appends each message from PackedBytes and, unless endMarker
 * is false, two zero bytes as the end marker. WriteBytes writes the result to a file, replacing
 * any earlier content.
 */
#pragma once
// Builds packet files byte by byte for the packet reader's and the duplicate
// checker's tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outbound/PacketHeader.h"

// The defaults give a complete message, so a test changes only the fields it checks.
struct TPackedMsg {
  uint16_t Type = 2;
  uint16_t OrigNode = 1042, DestNode = 1, OrigNet = 5020, DestNet = 5021;
  uint16_t Attribute = 0, Cost = 0;
  std::string Date = "05 Jan 99  23:59:01";  // 19 characters and a NUL
  std::string To = "All", From = "Ann Sender", Subject = "Hello";
  std::string Text = "Hi there\r";
};

inline void AppendLE16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The packed message exactly as it lies in a packet.
inline std::string PackedBytes(const TPackedMsg& m) {
  std::string out;
  // Seven 16-bit fields, each stored low byte first.
  for (uint16_t v : {m.Type, m.OrigNode, m.DestNode, m.OrigNet, m.DestNet, m.Attribute, m.Cost}) AppendLE16(out, v);
  std::string date = m.Date;
  // resize pads the date with NULs to a fixed 20 bytes and cuts off anything longer.
  date.resize(20, '\0');
  out += date;
  // To, From, Subject and Text follow, each ended by a NUL.
  for (const std::string* s : {&m.To, &m.From, &m.Subject, &m.Text}) {
    out += *s;
    out.push_back('\0');
  }
  return out;
}

inline TPacketHeader SamplePacketHeader() {
  TPacketHeader h;
  h.OrigNode = 1042;
  h.DestNode = 1;
  h.OrigNet = 5020;
  h.DestNet = 5021;
  h.OrigZone = h.OrigZoneExt = 2;
  h.DestZone = h.DestZoneExt = 2;
  h.Capability = 0x0001;
  h.CapabilityValidation = 0x0100;
  return h;
}

inline std::string HeaderBytes(const TPacketHeader& h) {
  uint8_t bytes[PacketHeaderSize];
  StorePacketHeader(h, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::string PacketBytes(const TPacketHeader& h, const std::vector<TPackedMsg>& msgs, bool endMarker = true) {
  std::string out = HeaderBytes(h);
  for (const TPackedMsg& m : msgs) out += PackedBytes(m);
  // Passing false leaves off the end marker, to build a packet that stops abruptly.
  if (endMarker) out += std::string(2, '\0');
  return out;
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
