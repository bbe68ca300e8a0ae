/*
 * Builds Hydra packets for the line and takes them apart again. HFrame appends the type byte and a
 * CRC to the payload, picks an encoding from the packet type and the transmit options, and wraps
 * the result between DLE plus the format letter and DLE 'a'. THParser works the other way. Feed
 * stores received bytes. Next walks them one at a time through Byte, which strips escapes and
 * counts DLE runs. Store collects a packet's body, and PacketEnd decodes it and checks its CRC.
 * The parser's options may change between Next calls and take effect at the next unread byte.
 */
#include "comm/HydraFrames.h"

#include <algorithm>
#include <array>

#include "comm/Crc16.h"
#include "core/Crc32.h"

namespace {

// Bit n of an options word is named by entry n, matching the order of the HOpt constants.
constexpr std::array<const char*, 11> OptionNames = {"XON", "TLN", "CTL", "HIC", "HI8", "BRK",
                                                     "ASC", "UUE", "C32", "DEV", "FPT"};
constexpr char HexDigits[] = "0123456789abcdef";
constexpr uint32_t Crc32Residue = 0x2144DF1C;

void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Appends `byte`, escaped when the options ask for it; `last` is the byte
// placed before (0 at a frame's start) as the options see it.
void AppendEscaped(std::string& out, uint8_t byte, uint8_t& last, uint32_t options) {
  // Under HIC the decision uses the low 7 bits, so 0x98 is escaped like DLE itself: DLE, then 0x98
  // ^ 0x40 = 0xD8.
  const uint8_t seen = (options & HOptHic) != 0 ? byte & 0x7F : byte;
  const bool escape = seen == HDle || ((options & HOptXon) != 0 && (seen == 0x11 || seen == 0x13)) ||
                      ((options & HOptTln) != 0 && seen == '\r' && last == '@') ||
                      ((options & HOptCtl) != 0 && (seen < 32 || seen == 127));
  if (escape) {
    out += HDle;
    out += static_cast<char>(byte ^ 0x40);
  } else {
    out += static_cast<char>(byte);
  }
  // TLN compares against the previous byte as the options saw it, so under HIC a CR after 0xC0 is
  // escaped just as one after '@'.
  last = seen;
}

void EncodeBinary(std::string& out, std::string_view raw, uint32_t options) {
  uint8_t last = 0;
  for (char c : raw) AppendEscaped(out, static_cast<uint8_t>(c), last, options);
}

void EncodeHex(std::string& out, std::string_view raw) {
  for (char c : raw) {
    const auto byte = static_cast<uint8_t>(c);
    // Bytes with bit 7 set become a backslash and two lowercase digits (0xC3 gives "\c3"), and
    // control characters get the DLE escape. A literal backslash is doubled so Decode can tell it
    // from a hex escape.
    if (byte >= 0x80) {
      out += '\\';
      out += HexDigits[byte >> 4];
      out += HexDigits[byte & 0x0F];
    } else if (byte < 32 || byte == 127) {
      out += HDle;
      out += static_cast<char>(byte ^ 0x40);
    } else {
      if (c == '\\') out += '\\';
      out += c;
    }
  }
}

// Eight bits of each byte into 7-bit characters, least significant first.
void EncodeAsc(std::string& out, std::string_view raw, uint32_t options) {
  uint8_t last = 0;
  uint32_t bits = 0;
  int held = 0;
  for (char c : raw) {
    // Bits gather low first, and each whole 7 leave as one character. Three bytes are 24 bits:
    // three full characters, then a fourth from the last 3 bits padded with zeros.
    bits |= uint32_t{static_cast<uint8_t>(c)} << held;
    held += 8;
    while (held >= 7) {
      AppendEscaped(out, static_cast<uint8_t>(bits & 0x7F), last, options);
      bits >>= 7;
      held -= 7;
    }
  }
  if (held > 0) AppendEscaped(out, static_cast<uint8_t>(bits & 0x7F), last, options);
}

char Uue(uint32_t six) { return static_cast<char>((six & 0x3F) + 33); }

void EncodeUue(std::string& out, std::string_view raw) {
  for (size_t at = 0; at < raw.size(); at += 3) {
    // Each group of up to 3 bytes gives one character more than its byte count (3 to 4, 2 to 3, 1
    // to 2). Each character is 6 bits plus 33, so a valid body never has a length of 1 mod 4.
    const size_t n = std::min<size_t>(3, raw.size() - at);
    uint8_t b[3] = {};
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(raw[at + i]);
    out += Uue(b[0] >> 2);
    out += Uue(((b[0] << 4) & 0x30) | (b[1] >> 4));
    if (n > 1) out += Uue(((b[1] << 2) & 0x3C) | (b[2] >> 6));
    if (n > 2) out += Uue(b[2] & 0x3F);
  }
}

// The order of the checks decides the format. Without HI8, binary wins even when ASC or UUE is
// set. UUE also needs CTL. ASC is used only when UUE is not chosen.
char FormatOf(THType type, uint32_t options) {
  switch (type) {
    case THType::Start:
    case THType::Init:
    case THType::InitAck:
    case THType::End:
    case THType::Idle:
      return 'c';
    default:
      break;
  }
  if ((options & HOptHi8) == 0) return 'b';
  if ((options & HOptCtl) != 0 && (options & HOptUue) != 0) return 'e';
  return (options & HOptAsc) != 0 ? 'd' : 'c';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string HOptionList(uint32_t options) {
  std::string list;
  // Only the first 11 bits have names; higher bits are left out of the list.
  for (size_t bit = 0; bit < OptionNames.size(); ++bit) {
    if ((options & (1u << bit)) == 0) continue;
    if (!list.empty()) list += ',';
    list += OptionNames[bit];
  }
  return list;
}

uint32_t HOptionsOf(std::string_view text) {
  uint32_t options = 0;
  for (size_t bit = 0; bit < OptionNames.size(); ++bit) {
    // This is a plain substring search: "XON,C32" sets two bits, and a name inside a longer word
    // counts too.
    if (text.find(OptionNames[bit]) != std::string_view::npos) options |= 1u << bit;
  }
  return options;
}

std::string HNumber(int64_t value) {
  std::string out;
  // Only the low 32 bits go out, low byte first, so -1 becomes four 0xFF bytes and HNumberAt reads
  // it back as -1.
  AppendLittleEndian(out, static_cast<uint32_t>(value), 4);
  return out;
}

int32_t HNumberAt(std::string_view payload, size_t at) {
  if (payload.size() < at + 4) return 0;
  uint32_t value = 0;
  // The value is built from the highest byte down: bytes 01 02 00 00 give 0x0201 = 513.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(payload[at + i]);
  return static_cast<int32_t>(value);
}

std::string HFrame(THType type, std::string_view payload, uint32_t options) {
  const char format = FormatOf(type, options);
  std::string raw;
  // The 5 extra bytes cover the type byte and the largest CRC.
  raw.reserve(payload.size() + 5);
  raw.append(payload);
  raw += static_cast<char>(type);
  // CRC-32 is used only on non-hex packets with C32. Every other packet carries the X.25 CRC-16,
  // complemented and low byte first. PacketEnd makes the same choice when checking.
  if (format != 'c' && (options & HOptC32) != 0) {
    AppendLittleEndian(raw, Crc32(raw.data(), raw.size()), 4);
  } else {
    AppendLittleEndian(raw, static_cast<uint16_t>(~Crc16X25(raw.data(), raw.size())), 2);
  }
  std::string out = {HDle, format};
  out.reserve(raw.size() + raw.size() / 4 + 8);
  switch (format) {
    case 'b':
      EncodeBinary(out, raw, options);
      break;
    case 'c':
      EncodeHex(out, raw);
      break;
    case 'd':
      EncodeAsc(out, raw, options);
      break;
    default:
      EncodeUue(out, raw);
      break;
  }
  out += HDle;
  out += 'a';
  // CR LF follows every non-binary packet except DATA.
  if (type != THType::Data && format != 'b') out += "\r\n";
  return out;
}

void THParser::Feed(std::string_view bytes) {
  if (aborted_) return;
  // Consumed bytes are dropped only here, so the offsets Next works with stay valid between calls,
  // and TakeRest returns exactly the unread tail.
  if (read_ > 0) {
    pending_.erase(0, read_);
    read_ = 0;
  }
  pending_.append(bytes);
}

std::string THParser::TakeRest() {
  std::string rest = pending_.substr(read_);
  pending_.clear();
  read_ = 0;
  return rest;
}

bool THParser::Next(THPacket& packet) {
  // With none of these options no byte is escaped or ignored, which lets the bulk copy below skip
  // Byte.
  const bool plainLine = (options_ & (HOptXon | HOptCtl | HOptHic | HOptHi8)) == 0;
  while (read_ < pending_.size() && !aborted_) {
    // Inside a packet on a plain line, bytes up to the next DLE go in whole.
    if (plainLine && inPacket_ && dles_ == 0) {
      // The copy stops at the next DLE or at the room left under MaxPacket. When that leaves
      // nothing to copy (a DLE is next, or the packet is full), the byte goes through Byte, which
      // handles the escape or drops the oversize packet.
      const size_t dle = std::min(pending_.find(HDle, read_), pending_.size());
      const size_t take = std::min(dle - read_, MaxPacket - packet_.size());
      if (take > 0) {
        packet_.append(pending_, read_, take);
        read_ += take;
        continue;
      }
    }
    if (Byte(static_cast<uint8_t>(pending_[read_++]), packet)) return true;
  }
  return false;
}

bool THParser::Byte(uint8_t byte, THPacket& packet) {
  // HI8 strips bit 7 before anything else, so the escape and control tests run on 7-bit values.
  if ((options_ & HOptHi8) != 0) byte &= 0x7F;
  const uint8_t seen = (options_ & HOptHic) != 0 ? byte & 0x7F : byte;
  if (seen == HDle) {
    // The fifth DLE in the row aborts, and from then on Feed and Next take nothing more.
    if (++dles_ < 5) return false;
    aborted_ = true;
    packet = THPacket{THPacket::TKind::Abort, THType::Idle, {}};
    return true;
  }
  // Raw XON/XOFF, and under CTL raw NUL, 0x01 and DEL, are dropped; their escaped forms arrive as
  // DLE plus another byte.
  if ((options_ & HOptXon) != 0 && (seen == 0x11 || seen == 0x13)) return false;
  if ((options_ & HOptCtl) != 0 && (seen == 0 || seen == 1 || seen == 127)) return false;
  if (dles_ == 0) {
    Store(byte);
    return false;
  }
  // A control character: the DLE row stays after a packet's end.
  if (byte == 'a') return PacketEnd(packet);
  dles_ = 0;
  // DLE followed by a letter from 'b' to 'e' starts a packet in that format and discards anything
  // half-collected. Any other byte after a DLE is unescaped by flipping 0x40.
  if (byte >= 'b' && byte <= 'e') {
    format_ = static_cast<char>(byte);
    packet_.clear();
    inPacket_ = true;
  } else {
    Store(byte ^ 0x40);
  }
  return false;
}

void THParser::Store(uint8_t byte) {
  if (!inPacket_) return;
  // An oversize packet is abandoned, and nothing is stored until the next packet start.
  if (packet_.size() >= MaxPacket) {
    packet_.clear();
    inPacket_ = false;
    dles_ = 0;
    return;
  }
  packet_ += static_cast<char>(byte);
}

bool THParser::PacketEnd(THPacket& packet) {
  // A decode failure drops the packet without a report; only a CRC mismatch is reported as
  // Damaged.
  const bool decoded = Decode();
  inPacket_ = false;
  if (!decoded) {
    packet_.clear();
    return false;
  }
  const bool crc32 = format_ != 'c' && (options_ & HOptC32) != 0;
  const size_t crcSize = crc32 ? 4 : 2;
  const bool good =
      packet_.size() >= crcSize + 1 && (crc32 ? Crc32(packet_.data(), packet_.size()) == Crc32Residue
                                              : Crc16X25(packet_.data(), packet_.size()) == Crc16X25Residue);
  if (!good) {
    packet_.clear();
    packet = THPacket{THPacket::TKind::Damaged, THType::Idle, {}};
    return true;
  }
  // Once the CRC is cut, the last byte is the type.
  packet_.resize(packet_.size() - crcSize);
  packet.Kind = THPacket::TKind::Packet;
  packet.Type = static_cast<THType>(packet_.back());
  packet_.pop_back();
  packet.Payload.swap(packet_);
  packet_.clear();
  return true;
}

bool THParser::Decode() {
  std::string out;
  switch (format_) {
    case 'c':
      // In a hex body, two backslashes are one backslash, and a backslash with two lowercase
      // digits is one byte. Anything else is taken as it is. An unfinished or uppercase escape
      // fails the packet.
      for (size_t at = 0; at < packet_.size(); ++at) {
        if (packet_[at] != '\\') {
          out += packet_[at];
        } else if (at + 1 < packet_.size() && packet_[at + 1] == '\\') {
          out += '\\';
          ++at;
        } else {
          const int high = at + 2 < packet_.size() ? HexValue(packet_[at + 1]) : -1;
          const int low = high >= 0 ? HexValue(packet_[at + 2]) : -1;
          if (low < 0) return false;
          out += static_cast<char>(high * 16 + low);
          at += 2;
        }
      }
      break;
    case 'd': {
      uint32_t bits = 0;
      int held = 0;
      for (char c : packet_) {
        // Seven bits per character are taken, low first, and each full 8 go out. Four characters
        // give 28 bits: three bytes, with 4 padding bits dropped.
        bits |= uint32_t{static_cast<uint8_t>(c) & 0x7Fu} << held;
        held += 7;
        if (held >= 8) {
          out += static_cast<char>(bits & 0xFF);
          bits >>= 8;
          held -= 8;
        }
      }
      break;
    }
    case 'e': {
      // A length of 1 mod 4 cannot come from EncodeUue, and characters outside '!'..'`' fail the
      // packet too.
      if (packet_.size() % 4 == 1) return false;
      for (size_t at = 0; at < packet_.size(); at += 4) {
        const size_t n = std::min<size_t>(4, packet_.size() - at);
        uint32_t six[4] = {};
        for (size_t i = 0; i < n; ++i) {
          const auto c = static_cast<uint8_t>(packet_[at + i]);
          if (c < '!' || c > '`') return false;
          six[i] = c - 33u;
        }
        out += static_cast<char>((six[0] << 2) | (six[1] >> 4));
        if (n > 2) out += static_cast<char>(((six[1] & 0x0F) << 4) | (six[2] >> 2));
        if (n > 3) out += static_cast<char>(((six[2] & 0x03) << 6) | six[3]);
      }
      break;
    }
    // Binary bodies were already unescaped byte by byte in Byte and stay as collected.
    default:
      return true;
  }
  packet_.swap(out);
  return true;
}
