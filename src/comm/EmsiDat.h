#pragma once
// The EMSI_DAT packet (FSC-0056): building our own and reading the
// remote's, and the protocol both sides share. Field text is escaped so
// that no value can end its field early: "}" and "]" are doubled, a
// backslash and every byte outside printable ASCII become "\" and two hex
// digits. A packet is checked against its length and CRC before its
// fields are read. The password appears only in the packet itself; the
// text for logs shows it masked.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TEmsiData {
  std::vector<std::string> Addresses;  // "2:5020/1042.7", blank-separated on the wire
  std::string Password;
  std::vector<std::string> LinkCodes;      // "8N1", "PUA"
  std::vector<std::string> Compatibility;  // "HYD", "ZAP", "ZMO", "NCP"
  std::string MailerCode = "FE", MailerName, MailerVersion, MailerSerial;
  // The IDENT group.
  std::string SystemName, Location, Sysop, Phone, Speed, Flags;
};

// The bytes after "**EMSI_DAT": length, fields, CRC and carriage return.
std::string EmsiDatBody(const TEmsiData& data);
// The whole packet to send.
inline std::string EmsiDatPacket(const TEmsiData& data) { return "**EMSI_DAT" + EmsiDatBody(data); }

enum class TEmsiDatCheck : unsigned char { Incomplete, Bad, Good };

// Reads what followed "**EMSI_DAT" so far. Good: `data` holds the fields
// and `used` the bytes the packet took (CRC and carriage return counted);
// Bad: the length, CRC or fields are damaged (`reason` says which);
// Incomplete: more bytes are needed.
TEmsiDatCheck ReadEmsiDat(std::string_view received, TEmsiData& data, size_t& used, std::string& reason);

// The fields of the packet for a log line, the password masked.
std::string EmsiDatLogText(const TEmsiData& data);

enum class TEmsiProtocol : unsigned char { None, ZModem, ZedZap, Hydra };

// What the remote's compatibility codes allow: Hydra before ZedZap before
// ZModem, each of the first two only when enabled here.
TEmsiProtocol ChooseEmsiProtocol(const std::vector<std::string>& remoteCodes, bool zedzap, bool hydra);
// Our compatibility codes for those choices.
std::vector<std::string> EmsiCompatibility(bool zedzap, bool hydra);
