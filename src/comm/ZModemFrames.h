#pragma once
// The ZModem wire format: hex and binary headers, data subpackets with
// CRC-16 or CRC-32, ZDLE escaping, and a parser that takes received bytes
// in chunks cut anywhere and gives whole frames. Every frame it gives has
// passed its CRC; a damaged one is reported as such and never delivered.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

inline constexpr char ZPad = '*';
inline constexpr char ZDle = 0x18;
inline constexpr uint8_t ZCan = 0x18;

enum class TZType : uint8_t {
  ZRQINIT = 0,
  ZRINIT = 1,
  ZSINIT = 2,
  ZACK = 3,
  ZFILE = 4,
  ZSKIP = 5,
  ZNAK = 6,
  ZABORT = 7,
  ZFIN = 8,
  ZRPOS = 9,
  ZDATA = 10,
  ZEOF = 11,
  ZFERR = 12,
  ZCRC = 13,
  ZCHALLENGE = 14,
  ZCOMPL = 15,
  ZCAN = 16,
  ZFREECNT = 17,
  ZCOMMAND = 18,
};

// How a data subpacket ends: the frame goes on without an answer (G), on
// with a ZACK (Q), ends (E), ends with a ZACK (W).
enum class TZEnd : char { ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k' };

// The capability bits of ZRINIT's ZF0 and the conversion option of ZFILE.
inline constexpr uint8_t ZCanFdx = 0x01, ZCanOvIO = 0x02, ZCanFc32 = 0x20, ZEscCtl = 0x40, ZEsc8 = 0x80;
inline constexpr uint8_t ZCResum = 3;

// The four bytes after the type: a position low byte first, or flags with
// ZF0 last.
struct TZHeader {
  TZType Type = TZType::ZRQINIT;
  std::array<uint8_t, 4> Bytes{};

  static TZHeader At(TZType type, uint32_t position);
  static TZHeader Flags(TZType type, uint8_t zf0, uint8_t zf1 = 0);
  uint32_t Position() const;
  uint8_t ZF0() const { return Bytes[3]; }
  uint8_t ZF1() const { return Bytes[2]; }
};

// What the remote asked to be escaped beyond the fixed set.
struct TZEscape {
  bool Control = false;
  bool EightBit = false;
};

std::string ZHexHeader(const TZHeader& header);
std::string ZBinaryHeader(const TZHeader& header, bool crc32, TZEscape escape);
std::string ZSubpacket(std::string_view data, TZEnd end, bool crc32, TZEscape escape);

struct TZFrame {
  enum class TKind : uint8_t { Header, Data, BadHeader, BadData, Cancel };
  TKind Kind = TKind::Header;
  TZHeader Header;   // Header
  std::string Data;  // Data
  TZEnd End = TZEnd::ZCRCE;
};

// Collects frames from the received bytes. After a header of a frame that
// carries data (ZFILE, ZDATA, ZSINIT, ZCOMMAND) it collects subpackets
// until one ends the frame; subpackets take the CRC kind of the binary
// header before them. After a hex header senders differ (sz -e sends its
// ZSINIT so, with CRC-32 data), so either CRC that matches is taken. Five
// CAN bytes in a row are the remote's cancel, after which nothing more is
// taken.
class TZParser {
public:
  static constexpr size_t MaxSubpacket = 16384;

  void Feed(std::string_view bytes);
  bool Next(TZFrame& frame);
  bool Cancelled() const { return cancelled_; }

private:
  // HexEnd: the carriage return and line feed after a hex header.
  enum class TState : uint8_t { Hunt, Pad, Kind, HexHeader, BinHeader, HexEnd, Data, DataCrc };
  void Byte(uint8_t byte);
  // A byte of a binary collection with its ZDLE pairs decoded; false when
  // `byte` gave no data byte yet.
  bool Decode(uint8_t byte, uint8_t& decoded, bool& frameEnd);
  // A frame without contents: a damaged one or the cancel.
  void Report(TZFrame::TKind kind);
  void HeaderDone();
  // Whether the collected CRC is that of the subpacket's data and end.
  bool Checks(bool crc32);
  void DataDone();
  void Hunt() { state_ = TState::Hunt; }

  std::deque<TZFrame> ready_;
  TState state_ = TState::Hunt;
  bool escaped_ = false;
  bool crc32_ = false;
  bool afterHex_ = false;
  size_t need_ = 0;
  std::string collected_;
  std::string data_;
  TZEnd end_ = TZEnd::ZCRCE;
  int cans_ = 0;
  bool cancelled_ = false;
};
