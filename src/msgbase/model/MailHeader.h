#pragma once
// The 256-byte message header: the decoded facts about one message and, at the
// same time, one record of an area's index. In files it is little-endian with
// no gaps; StoreMailHeader and LoadMailHeader convert field by field.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/FidoAddr.h"

inline constexpr size_t MailHeaderSize = 256;
// The first 250 bytes are the message's own header; the last six (BodyPos and
// Status) belong to the message base.
inline constexpr size_t MailHeaderMessagePart = 250;

// Returns the longest prefix of `s` of at most `limit` bytes. With `utf8` the
// cut never falls inside a UTF-8 sequence: a character that does not fit is
// left out whole.
std::string_view CutBytes(std::string_view s, size_t limit, bool utf8);

// A length byte followed by up to N bytes, as the header stores names.
template <size_t N>
struct TShortString {
  uint8_t Length = 0;
  std::array<char, N> Bytes{};

  std::string_view View() const { return {Bytes.data(), Length}; }
  std::string Str() const { return std::string(View()); }
  // Stores `s` cut to N bytes (see CutBytes); the rest of the field is zeroed.
  void Assign(std::string_view s, bool utf8 = false) {
    std::string_view cut = CutBytes(s, N, utf8);
    Bytes.fill(0);
    cut.copy(Bytes.data(), cut.size());
    Length = static_cast<uint8_t>(cut.size());
  }
  friend bool operator==(const TShortString&, const TShortString&) = default;
};

// Bits of TMailHeader::Status.
namespace MailStatus {
inline constexpr uint16_t HeaderSet = 0x0001;
inline constexpr uint16_t Hold = 0x0002;
inline constexpr uint16_t Unread = 0x0004;
// Came from a caller that proved no password (tossed from the unprotected
// inbound): its sender and addresses are the caller's claim only.
inline constexpr uint16_t Unprotected = 0x0008;
inline constexpr uint16_t ToUser = 0x0010;
inline constexpr uint16_t Marked = 0x0020;
inline constexpr uint16_t Unsent = 0x0040;
inline constexpr uint16_t Sent = 0x0080;
inline constexpr uint16_t Crash = 0x0100;
inline constexpr uint16_t FileAttached = 0x0200;
inline constexpr uint16_t FileRequest = 0x0400;
inline constexpr uint16_t Own = 0x0800;
inline constexpr uint16_t Deleted = 0x1000;
inline constexpr uint16_t Imported = 0x2000;
inline constexpr uint16_t WrittenUtc = 0x4000;
inline constexpr uint16_t ArrivedUtc = 0x8000;
}  // namespace MailStatus

// Offsets of the fields in the 256-byte record. Reserved bytes (1-3, 20-27)
// are written as zero and ignored when read.
namespace MailHeaderOffset {
inline constexpr size_t Charset = 0;
inline constexpr size_t OrigAddr = 4;
inline constexpr size_t DestAddr = 12;
inline constexpr size_t FromName = 28;
inline constexpr size_t ToName = 64;
inline constexpr size_t Subject = 100;
inline constexpr size_t AreaTag = 172;
inline constexpr size_t DateWritten = 224;
inline constexpr size_t DateArrived = 228;
inline constexpr size_t ParentIndex = 232;
inline constexpr size_t MsgIdKey = 236;
inline constexpr size_t ReplyKey = 240;
inline constexpr size_t TextOffset = 244;
inline constexpr size_t BodyLength = 246;
inline constexpr size_t BodyPos = 250;
inline constexpr size_t Status = 254;
}  // namespace MailHeaderOffset

struct TMailHeader {
  uint8_t Charset = 0;
  TFidoAddr OrigAddr;
  TFidoAddr DestAddr;
  TShortString<35> FromName;
  TShortString<35> ToName;
  TShortString<71> Subject;
  TShortString<51> AreaTag;
  // Seconds since 1970-01-01 00:00, unsigned so that dates up to 2106 survive.
  uint32_t DateWritten = 0;
  uint32_t DateArrived = 0;
  int32_t ParentIndex = 0;
  uint32_t MsgIdKey = 0;
  uint32_t ReplyKey = 0;
  uint16_t TextOffset = 0;
  uint32_t BodyLength = 0;
  int32_t BodyPos = 0;  // -1 marks a replacement for an unreadable message
  uint16_t Status = 0;

  bool Has(uint16_t flags) const { return (Status & flags) == flags; }
  friend bool operator==(const TMailHeader&, const TMailHeader&) = default;
};

void StoreMailHeader(const TMailHeader& h, uint8_t out[MailHeaderSize]);
// A length byte larger than its field is read as the field's full size, so a
// damaged record never yields bytes from outside the field.
TMailHeader LoadMailHeader(const uint8_t in[MailHeaderSize]);
