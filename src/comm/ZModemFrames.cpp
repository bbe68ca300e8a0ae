/*
 * Turns ZModem headers and data subpackets into wire bytes and turns received bytes back into
 * checked frames. Each encoder builds the type byte and four header bytes, appends a CRC, then
 * writes the result as hex digits or ZDLE-escaped binary. TZParser::Feed passes bytes to Byte, a
 * state machine that hunts for ZPAD, collects a header, then collects that frame's subpackets and
 * their CRCs. Finished frames queue in ready_ for Next, in arrival order; a damaged one is queued
 * as BadHeader or BadData and the parser returns to hunting.
 */
#include "comm/ZModemFrames.h"

#include <algorithm>

#include "comm/Crc16.h"
#include "core/Crc32.h"
#include "core/TextHelpers.h"

namespace {

// The kind letter after ZPAD ZDLE: binary header with CRC-16, hex header, binary header with
// CRC-32.
constexpr char ZBin = 'A', ZHex = 'B', ZBin32 = 'C';
constexpr uint8_t Xon = 0x11;

// XON and XOFF, with and without bit 7. Decode drops these when they arrive unescaped, so
// AppendEscaped must always escape them.
bool IsFlowControl(uint8_t byte) { return byte == 0x11 || byte == 0x13 || byte == 0x91 || byte == 0x93; }

// Appends `bytes` escaped: ZDLE, the flow control bytes and DLE always
// (with and without bit 7), a carriage return after "@" (a telnet escape),
// and what the remote asked for.
void AppendEscaped(std::string& out, std::string_view bytes, TZEscape escape) {
  // The last byte already in `out` counts too, so a "@" ending the previous piece still causes the
  // first carriage return here to be escaped.
  uint8_t previous = out.empty() ? 0 : static_cast<uint8_t>(out.back());
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    const uint8_t low = byte & 0x7F;
    // The Control test matches low values 0x00 to 0x1F. For "@\r", the "@" goes out plain and the
    // '\r' becomes ZDLE followed by 0x4D.
    const bool needs = low == 0x10 || low == 0x11 || low == 0x13 || low == 0x18 ||
                       (low == '\r' && (previous & 0x7F) == '@') || (escape.Control && (low & 0x60) == 0) ||
                       (escape.EightBit && (byte & 0x80) != 0);
    if (needs) {
      out += ZDle;
      out += static_cast<char>(byte ^ 0x40);
    } else {
      out += c;
    }
    // This is the byte as sent, escaped or not, so the "@" test always looks at the wire.
    previous = static_cast<uint8_t>(out.back());
  }
}

// These are the five bytes both header CRCs cover.
std::string HeaderBytes(const TZHeader& header) {
  std::string bytes(1, static_cast<char>(header.Type));
  for (uint8_t b : header.Bytes) bytes += static_cast<char>(b);
  return bytes;
}

// CRC-16 is sent high byte first, while CRC-32 below is sent low byte first.
std::string Crc16Bytes(std::string_view bytes) {
  const uint16_t crc = Crc16(bytes.data(), bytes.size());
  return {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
}

std::string Crc32Bytes(std::string_view bytes) {
  const uint32_t crc = Crc32(bytes.data(), bytes.size());
  return {static_cast<char>(crc & 0xFF), static_cast<char>((crc >> 8) & 0xFF), static_cast<char>((crc >> 16) & 0xFF),
          static_cast<char>(crc >> 24)};
}

bool CarriesData(TZType type) {
  return type == TZType::ZFILE || type == TZType::ZDATA || type == TZType::ZSINIT || type == TZType::ZCOMMAND;
}

}  // namespace

TZHeader TZHeader::At(TZType type, uint32_t position) {
  return {type,
          {static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8), static_cast<uint8_t>(position >> 16),
           static_cast<uint8_t>(position >> 24)}};
}

// ZF0 goes in Bytes[3] and ZF1 in Bytes[2], matching TZHeader::ZF0() and ZF1().
TZHeader TZHeader::Flags(TZType type, uint8_t zf0, uint8_t zf1) { return {type, {0, 0, zf1, zf0}}; }

uint32_t TZHeader::Position() const {
  return Bytes[0] | (uint32_t{Bytes[1]} << 8) | (uint32_t{Bytes[2]} << 16) | (uint32_t{Bytes[3]} << 24);
}

// Seven bytes (type, four header bytes and CRC-16) become 14 lowercase digits, the count the
// parser's need_ expects. The line ends with CR and LF with bit 7 set. An XON follows except after
// ZFIN and ZACK.
std::string ZHexHeader(const TZHeader& header) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string bytes = HeaderBytes(header);
  bytes += Crc16Bytes(bytes);
  std::string out = {ZPad, ZPad, ZDle, ZHex};
  for (char c : bytes) {
    out += Digits[static_cast<uint8_t>(c) >> 4];
    out += Digits[static_cast<uint8_t>(c) & 0x0F];
  }
  out += "\r\x8a";
  if (header.Type != TZType::ZFIN && header.Type != TZType::ZACK) out += static_cast<char>(Xon);
  return out;
}

std::string ZBinaryHeader(const TZHeader& header, bool crc32, TZEscape escape) {
  std::string bytes = HeaderBytes(header);
  bytes += crc32 ? Crc32Bytes(bytes) : Crc16Bytes(bytes);
  // A binary header has a single ZPAD. The parser's Pad state accepts one ZPAD or several.
  std::string out = {ZPad, ZDle, crc32 ? ZBin32 : ZBin};
  AppendEscaped(out, bytes, escape);
  return out;
}

std::string ZSubpacket(std::string_view data, TZEnd end, bool crc32, TZEscape escape) {
  std::string out;
  out.reserve(data.size() + data.size() / 16 + 16);
  AppendEscaped(out, data, escape);
  out += ZDle;
  out += static_cast<char>(end);
  // The CRC covers the unescaped data plus the end byte. The end byte goes out after ZDLE without
  // the XOR, so Decode reads ZDLE followed by 'h' to 'k' as the end of the subpacket.
  std::string checked(data);
  checked += static_cast<char>(end);
  AppendEscaped(out, crc32 ? Crc32Bytes(checked) : Crc16Bytes(checked), escape);
  if (end == TZEnd::ZCRCW) out += static_cast<char>(Xon);
  return out;
}

void TZParser::Feed(std::string_view bytes) {
  while (!bytes.empty() && !cancelled_) {
    // Subpacket data without ZDLE or flow control goes in whole.
    if (state_ == TState::Data && !escaped_) {
      size_t plain = 0;
      // Plain runs are capped at the room left below MaxSubpacket. When data_ is full, a byte
      // falls through to Byte, which reports the overflow as BadData.
      const size_t room = std::min(bytes.size(), MaxSubpacket - data_.size());
      while (plain < room && bytes[plain] != ZDle && !IsFlowControl(static_cast<uint8_t>(bytes[plain]))) ++plain;
      if (plain > 0) {
        data_.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        // ZDle and ZCan are the same byte, so a plain run contains no CAN and breaks any count of
        // CANs in a row.
        cans_ = 0;
        continue;
      }
    }
    Byte(static_cast<uint8_t>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

bool TZParser::Next(TZFrame& frame) {
  if (ready_.empty()) return false;
  frame = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void TZParser::Report(TZFrame::TKind kind) {
  TZFrame frame;
  frame.Kind = kind;
  ready_.push_back(std::move(frame));
}

void TZParser::Byte(uint8_t byte) {
  // Because CAN is also ZDLE, it takes part in decoding as well. Five in a row cancel in any
  // state, and Feed then drops all further input.
  if (byte == ZCan) {
    if (++cans_ == 5) {
      cancelled_ = true;
      Report(TZFrame::TKind::Cancel);
      return;
    }
  } else {
    cans_ = 0;
  }
  uint8_t decoded = 0;
  bool frameEnd = false;
  switch (state_) {
    case TState::Hunt:
      if (byte == ZPad) state_ = TState::Pad;
      return;
    case TState::Pad:
      if (byte != ZPad) state_ = byte == ZDle ? TState::Kind : TState::Hunt;
      return;
    case TState::Kind:
      collected_.clear();
      escaped_ = false;
      // need_ counts 14 hex digits, or 5 binary bytes plus a 4-byte or 2-byte CRC, giving 9 or 7.
      crc32_ = byte == ZBin32;
      afterHex_ = byte == ZHex;
      state_ = byte == ZHex ? TState::HexHeader : (byte == ZBin || byte == ZBin32) ? TState::BinHeader : TState::Hunt;
      need_ = byte == ZHex ? 14 : byte == ZBin32 ? 9 : 7;
      return;
    case TState::HexHeader:
      collected_ += static_cast<char>(byte);
      if (collected_.size() == need_) HeaderDone();
      return;
    case TState::BinHeader:
      if (!Decode(byte, decoded, frameEnd)) return;
      if (frameEnd) {
        Report(TZFrame::TKind::BadHeader);
        return Hunt();
      }
      collected_ += static_cast<char>(decoded);
      if (collected_.size() == need_) HeaderDone();
      return;
    case TState::HexEnd:
      // Only data-carrying types reach HexEnd. CR and LF are skipped with or without bit 7, and
      // any other byte falls through as the first data byte.
      if ((byte & 0x7F) == '\r') return;
      state_ = TState::Data;
      if ((byte & 0x7F) == '\n') return;
      [[fallthrough]];
    case TState::Data:
      if (!Decode(byte, decoded, frameEnd)) return;
      if (frameEnd) {
        end_ = static_cast<TZEnd>(decoded);
        collected_.clear();
        need_ = crc32_ || afterHex_ ? 4 : 2;
        state_ = TState::DataCrc;
        return;
      }
      if (data_.size() == MaxSubpacket) {
        Report(TZFrame::TKind::BadData);
        return Hunt();
      }
      data_ += static_cast<char>(decoded);
      return;
    case TState::DataCrc:
      if (!Decode(byte, decoded, frameEnd)) return;
      collected_ += static_cast<char>(decoded);
      if (frameEnd) {
        Report(TZFrame::TKind::BadData);
        return Hunt();
      }
      // Example: sz -e sends a hex ZSINIT with CRC-32 data. At 2 bytes the CRC-16 check does not
      // match, collection continues to 4, and DataDone checks CRC-32.
      if (collected_.size() == need_ || (afterHex_ && collected_.size() == 2 && Checks(false))) DataDone();
      return;
  }
}

bool TZParser::Decode(uint8_t byte, uint8_t& decoded, bool& frameEnd) {
  if (escaped_) {
    escaped_ = false;
    frameEnd = byte >= static_cast<uint8_t>(TZEnd::ZCRCE) && byte <= static_cast<uint8_t>(TZEnd::ZCRCW);
    // An escaped 'l' gives 0x7F and an escaped 'm' gives 0xFF. Any other escaped byte is XORed
    // with 0x40.
    decoded = frameEnd ? byte : byte == 'l' ? 0x7F : byte == 'm' ? 0xFF : static_cast<uint8_t>(byte ^ 0x40);
    return true;
  }
  if (byte == static_cast<uint8_t>(ZDle)) {
    escaped_ = true;
    return false;
  }
  if (IsFlowControl(byte)) return false;
  decoded = byte;
  return true;
}

void TZParser::HeaderDone() {
  std::string bytes;
  if (state_ == TState::HexHeader) {
    for (size_t i = 0; i < collected_.size(); i += 2) {
      const int high = HexDigitValue(collected_[i]), low = HexDigitValue(collected_[i + 1]);
      if (high < 0 || low < 0) {
        Report(TZFrame::TKind::BadHeader);
        return Hunt();
      }
      bytes += static_cast<char>(high * 16 + low);
    }
  } else {
    bytes = collected_;
  }
  const std::string_view five = std::string_view(bytes).substr(0, 5);
  // A hex header always has crc32_ false, so its remaining two bytes are compared with CRC-16.
  const bool ok = crc32_ ? Crc32Bytes(five) == bytes.substr(5) : Crc16Bytes(five) == bytes.substr(5);
  if (!ok) {
    Report(TZFrame::TKind::BadHeader);
    return Hunt();
  }
  TZFrame frame;
  frame.Kind = TZFrame::TKind::Header;
  frame.Header.Type = static_cast<TZType>(static_cast<uint8_t>(bytes[0]));
  for (size_t i = 0; i < 4; ++i) frame.Header.Bytes[i] = static_cast<uint8_t>(bytes[i + 1]);
  const bool hex = state_ == TState::HexHeader;
  state_ = !CarriesData(frame.Header.Type) ? TState::Hunt : hex ? TState::HexEnd : TState::Data;
  ready_.push_back(std::move(frame));
  // data_ is cleared so the first subpacket of this frame starts empty.
  data_.clear();
  escaped_ = false;
}

bool TZParser::Checks(bool crc32) {
  // The end byte is appended only for the comparison and then removed, so data_ still holds just
  // the data.
  data_ += static_cast<char>(end_);
  const bool ok = crc32 ? Crc32Bytes(data_) == collected_ : Crc16Bytes(data_) == collected_;
  data_.pop_back();
  return ok;
}

void TZParser::DataDone() {
  if (!Checks(collected_.size() == 4)) {
    Report(TZFrame::TKind::BadData);
    return Hunt();
  }
  TZFrame frame;
  frame.Kind = TZFrame::TKind::Data;
  frame.Data = data_;  // data_ keeps its room for the next subpacket
  frame.End = end_;
  ready_.push_back(std::move(frame));
  data_.clear();
  // ZCRCG and ZCRCQ keep the frame open, so the next subpacket follows with no header. ZCRCE and
  // ZCRCW end the frame, and the parser hunts for the next header.
  state_ = end_ == TZEnd::ZCRCG || end_ == TZEnd::ZCRCQ ? TState::Data : TState::Hunt;
}
