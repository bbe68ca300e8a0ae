#pragma once
// The Hydra wire format: packets framed between DLE and a format letter
// and DLE 'a', in one of four encodings (binary, hex, 7-bit packing and
// UUE), each checked by a CRC-16 or CRC-32; the escaping the line options
// ask for; the option lists of INIT; and a parser that takes received
// bytes in chunks cut anywhere and gives whole packets. Every packet it
// gives has passed its check; a damaged one is reported as such and never
// delivered. The parser takes bytes only as packets are asked for, so
// options changed after one packet apply to the bytes behind it, and the
// bytes it has not looked at can be taken back.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char HDle = 0x18;

// The type byte ends a packet's raw form, before its CRC.
enum class THType : char {
  Start = 'A',
  Init = 'B',
  InitAck = 'C',
  FileInfo = 'D',
  FileInfoAck = 'E',
  Data = 'F',
  DataAck = 'G',
  RPos = 'H',
  Eof = 'I',
  EofAck = 'J',
  End = 'K',
  Idle = 'L',
  DevData = 'M',
  DevDataAck = 'N',
};

// The line options, in the order of their names in option lists.
inline constexpr uint32_t HOptXon = 0x001;  // escape and ignore XON and XOFF
inline constexpr uint32_t HOptTln = 0x002;  // escape a carriage return after '@'
inline constexpr uint32_t HOptCtl = 0x004;  // escape control characters
inline constexpr uint32_t HOptHic = 0x008;  // judge escaping on the low 7 bits
inline constexpr uint32_t HOptHi8 = 0x010;  // 7-bit line: 7-bit encodings, bit 7 stripped
inline constexpr uint32_t HOptBrk = 0x020;
inline constexpr uint32_t HOptAsc = 0x040;  // 7-bit packing allowed
inline constexpr uint32_t HOptUue = 0x080;  // UUE allowed
inline constexpr uint32_t HOptC32 = 0x100;  // CRC-32 on packets not in hex
inline constexpr uint32_t HOptDev = 0x200;  // DEVDATA allowed
inline constexpr uint32_t HOptFpt = 0x400;
// Everything this side can do.
inline constexpr uint32_t HOptCan = 0x3FF;

// "XON,TLN,...": the names of the set bits, in table order.
std::string HOptionList(uint32_t options);
// Every bit whose name occurs anywhere in `text`.
uint32_t HOptionsOf(std::string_view text);

// One packet ready for the line, encoded as `options` (the transmit
// options) ask: START, INIT, INITACK, END and IDLE always in hex.
std::string HFrame(THType type, std::string_view payload, uint32_t options);

// A 32-bit signed number low byte first, as packets carry positions.
std::string HNumber(int64_t value);
// The number at `at` of `payload`; 0 where the payload is too short.
int32_t HNumberAt(std::string_view payload, size_t at);

struct THPacket {
  enum class TKind : uint8_t { Packet, Damaged, Abort };
  TKind Kind = TKind::Packet;
  THType Type = THType::Idle;
  std::string Payload;
};

// Collects packets from the received bytes under the receive options.
// Five DLE bytes in a row (a packet's end does not break the row) are the
// remote's abort, after which nothing more is taken.
class THParser {
public:
  // The longest packet collected; a longer one is dropped.
  static constexpr size_t MaxPacket = 6183;
  // What the receiver starts with: everything escaped, 7 bits.
  static constexpr uint32_t FirstOptions = HOptXon | HOptTln | HOptCtl | HOptHic | HOptHi8;

  void SetOptions(uint32_t options) { options_ = options; }
  uint32_t Options() const { return options_; }
  void Feed(std::string_view bytes);
  // The next packet, a damaged one or the abort; false when the bytes fed
  // hold none.
  bool Next(THPacket& packet);
  // The bytes fed but not yet looked at.
  std::string TakeRest();

private:
  bool Byte(uint8_t byte, THPacket& packet);
  void Store(uint8_t byte);
  bool PacketEnd(THPacket& packet);
  // The collected bytes decoded by the packet's format; false: dropped.
  bool Decode();

  uint32_t options_ = FirstOptions;
  std::string pending_;
  size_t read_ = 0;
  std::string packet_;
  bool inPacket_ = false;
  char format_ = 'b';
  int dles_ = 0;
  bool aborted_ = false;
};
