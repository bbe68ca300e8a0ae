// The Hydra wire format: every encoding comes back whole from the parser
// whatever the chunks, keeps off the line what the options forbid, and
// carries the standard CRCs; damaged, over-long and malformed packets are
// never delivered; five DLE bytes are the remote's abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/HydraFrames.h"

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "@\r@\x8d\\\\" + std::string(5, HDle);
}

std::vector<THPacket> Parse(const std::string& bytes, size_t chunk, uint32_t options) {
  THParser parser;
  parser.SetOptions(options);
  std::vector<THPacket> packets;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    parser.Feed(std::string_view(bytes).substr(at, chunk));
    for (THPacket packet; parser.Next(packet);) packets.push_back(packet);
  }
  return packets;
}

std::string Kinds(const std::vector<THPacket>& packets) {
  std::string kinds;
  for (const THPacket& p : packets) {
    kinds += p.Kind == THPacket::TKind::Packet ? static_cast<char>(p.Type)
             : p.Kind == THPacket::TKind::Damaged ? '!'
                                                   : '#';
  }
  return kinds;
}

TEST(HydraFrames, EveryEncodingArrivesWholeInAnyChunksAndKeepsForbiddenBytesOffTheLine) {
  struct Case {
    uint32_t options;
    char format;
  } cases[] = {
      {0, 'b'},
      {HOptC32, 'b'},
      {HOptXon | HOptTln | HOptCtl | HOptC32, 'b'},
      {HOptXon | HOptTln | HOptCtl | HOptHic, 'b'},
      {HOptHi8, 'c'},
      {HOptHi8 | HOptC32, 'c'},
      {HOptHi8 | HOptAsc | HOptXon | HOptCtl | HOptTln | HOptC32, 'd'},
      {HOptHi8 | HOptAsc, 'd'},
      {HOptHi8 | HOptCtl | HOptUue | HOptAsc | HOptC32, 'e'},
  };
  const std::vector<std::string> payloads = {"", "x", "xy", "xyz", "1234567", AllBytes(), std::string(2048, '\x18')};
  for (const Case& c : cases) {
    std::string wire = "hydra\r";
    for (const std::string& payload : payloads) wire += HFrame(THType::Data, payload, c.options);
    wire += HFrame(THType::Init, AllBytes(), c.options);
    for (size_t chunk : {1u, 2u, 3u, 7u, 100u, 100000u}) {
      SCOPED_TRACE("options " + std::to_string(c.options) + " chunk " + std::to_string(chunk));
      const std::vector<THPacket> packets = Parse(wire, chunk, c.options);
      ASSERT_EQ(Kinds(packets), "FFFFFFFB");
      for (size_t i = 0; i < payloads.size(); ++i) EXPECT_TRUE(packets[i].Payload == payloads[i]) << i;
      EXPECT_EQ(packets.back().Payload, AllBytes());
    }
    const std::string frame = HFrame(THType::Data, AllBytes(), c.options);
    EXPECT_EQ(frame[1], c.format);
    // Between the opening and the closing DLE pair: no DLE but as an escape,
    // nothing the options keep off the line.
    const std::string body = frame.substr(2, frame.size() - 4);
    char last = 0;
    for (size_t i = 0; i < body.size(); ++i) {
      const auto byte = static_cast<uint8_t>(body[i]);
      const uint8_t seen = (c.options & (HOptHic | HOptHi8)) != 0 ? byte & 0x7F : byte;
      if (seen == HDle) {
        ASSERT_LT(i + 1, body.size());
        EXPECT_FALSE(body[i + 1] >= 'a' && body[i + 1] <= 'e') << "an escape is no frame letter";
        ++i;
        last = body[i];
        continue;
      }
      if (c.options & HOptHi8) EXPECT_LT(byte, 0x80) << i;
      if (c.options & HOptXon) EXPECT_TRUE(seen != 0x11 && seen != 0x13) << i;
      if (c.options & HOptCtl) EXPECT_TRUE(seen >= 32 && seen != 127) << i;
      if (c.options & HOptTln) EXPECT_FALSE(seen == '\r' && last == '@') << i;
      last = static_cast<char>(seen);
    }
  }
}

TEST(HydraFrames, CarriesTheStandardCrcsLowByteFirst) {
  // The check values of CRC-16/X-25 (0x906E) and CRC-32 (0xCBF43926) over
  // "123456789": here the payload "12345678" and the type byte '9'.
  const auto type = static_cast<THType>('9');
  EXPECT_EQ(HFrame(type, "12345678", 0), std::string("\x18" "b123456789\x6e\x90\x18" "a"));
  EXPECT_EQ(HFrame(type, "12345678", HOptC32), std::string("\x18" "b123456789\x26\x39\xf4\xcb\x18" "a"));
  // Hex packets keep CRC-16 also when CRC-32 is agreed, and end the line.
  EXPECT_EQ(HFrame(type, "12345678", HOptC32 | HOptHi8), "\x18" "c123456789n\\90\x18" "a\r\n");
  // In hex: bytes from 0x80 as \xx, a backslash doubled, control bytes
  // escaped with DLE.
  EXPECT_TRUE(HFrame(THType::FileInfoAck, "\x80\\\x01z", HOptHi8).starts_with("\x18" "c\\80\\\\\x18" "Az"));
  // DATA never ends the line, binary never does.
  EXPECT_FALSE(HFrame(THType::Data, "x", HOptHi8).ends_with("\r\n"));
  EXPECT_FALSE(HFrame(THType::FileInfoAck, "x", 0).ends_with("\r\n"));
  EXPECT_TRUE(HFrame(THType::Start, "", 0).ends_with("\x18" "a\r\n"));
  // The telnet rule: a carriage return after '@' is escaped, another not.
  EXPECT_EQ(HFrame(type, "@\r\r", HOptTln).substr(0, 6), "\x18" "b@\x18M\r");
}

TEST(HydraFrames, DamagedMalformedAndOverlongPacketsAreNeverDelivered) {
  const std::string good = HFrame(THType::Eof, HNumber(5), HOptC32);
  std::string flipped = HFrame(THType::Data, HNumber(0) + "abcdef", HOptC32);
  flipped[5] ^= 0x01;
  std::string hexTail = HFrame(THType::FileInfoAck, "\x90", HOptHi8);
  hexTail = hexTail.substr(0, hexTail.find("\\90") + 1) + "\x18" "a";  // a backslash last
  std::string badHexDigit = HFrame(THType::FileInfoAck, "\x90", HOptHi8);
  badHexDigit[badHexDigit.find("\\90") + 1] = 'G';
  std::string badUue = HFrame(THType::Data, "abcdef", HOptHi8 | HOptCtl | HOptUue);
  badUue[3] = ' ';
  const std::string overlong = std::string("\x18" "b") + std::string(THParser::MaxPacket + 1, 'x') + "\x18" "a";
  struct Case {
    std::string bytes;
    uint32_t options;
    std::string kinds;
  } cases[] = {
      {flipped + good, HOptC32, "!I"},
      {"\x18" "a" + good, HOptC32, "!I"},  // a packet end outside any packet
      {hexTail + good, HOptC32, "I"},
      {badHexDigit + good, HOptC32, "I"},
      {badUue + good, HOptC32, "I"},
      {overlong + good, HOptC32, "!I"},  // the end of the dropped packet fails alone
      {HFrame(THType::Eof, HNumber(5), 0) + good, HOptC32, "!I"},  // CRC-16 where CRC-32 was agreed
  };
  for (const Case& c : cases) {
    for (size_t chunk : {1u, 5u, 100000u}) {
      const std::vector<THPacket> packets = Parse(c.bytes, chunk, c.options);
      EXPECT_EQ(Kinds(packets), c.kinds) << c.bytes.size() << " chunk " << chunk;
      if (!packets.empty()) EXPECT_EQ(HNumberAt(packets.back().Payload, 0), 5);
    }
  }
}

TEST(HydraFrames, FiveDleBytesInARowAreTheAbort) {
  const std::string good = HFrame(THType::Idle, "", 0), binary = HFrame(THType::EofAck, "", 0);
  struct Case {
    std::string bytes;
    uint32_t options;
    std::string kinds;
  } cases[] = {
      {std::string(4, HDle) + "xx" + good, 0, "L"},
      {std::string(5, HDle) + good, 0, "#"},
      {binary + std::string(4, HDle), 0, "J#"},  // the packet end's DLE counts
      {std::string(2, HDle) + "\x11" + std::string(3, HDle), HOptXon, "#"},
      {std::string(2, HDle) + "\x98\x98\x98", HOptHic, "#"},
      {std::string(2, HDle) + "\x98\x98\x98" + good, 0, "L"},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {1u, 100000u}) EXPECT_EQ(Kinds(Parse(c.bytes, chunk, c.options)), c.kinds) << chunk;
  }
}

TEST(HydraFrames, OptionsChangedAfterAPacketApplyToTheBytesBehindIt) {
  const std::string init = HFrame(THType::Init, "fields", 0);
  const std::string data = HFrame(THType::Data, HNumber(0) + "\x91\x80 data", HOptC32);
  THParser parser;
  parser.Feed(init + data + "rest");
  THPacket packet;
  ASSERT_TRUE(parser.Next(packet));
  EXPECT_EQ(packet.Type, THType::Init);
  parser.SetOptions(HOptC32);
  ASSERT_TRUE(parser.Next(packet));
  EXPECT_EQ(packet.Type, THType::Data);
  EXPECT_EQ(packet.Payload.substr(4), "\x91\x80 data");
  // The bytes not looked at yet come back, for whoever reads the line next.
  THParser second;
  second.Feed(init + "next batch");
  ASSERT_TRUE(second.Next(packet));
  EXPECT_EQ(second.TakeRest(), "\r\nnext batch");
}

TEST(HydraFrames, OptionListsNameTheBitsInTableOrder) {
  EXPECT_EQ(HOptionList(HOptCan), "XON,TLN,CTL,HIC,HI8,BRK,ASC,UUE,C32,DEV");
  EXPECT_EQ(HOptionList(0), "");
  EXPECT_EQ(HOptionsOf("XON,TLN,CTL,HIC,HI8,BRK,ASC,UUE,C32,DEV"), HOptCan);
  EXPECT_EQ(HOptionsOf("C32DEV,FPT,XYZ"), HOptC32 | HOptDev | HOptFpt);
  EXPECT_EQ(HOptionsOf(""), 0u);
  EXPECT_EQ(HNumberAt(HNumber(-2), 0), -2);
  EXPECT_EQ(HNumberAt(HNumber(0x7FFFFFFF), 0), 0x7FFFFFFF);
  EXPECT_EQ(HNumberAt("abc", 0), 0);
}

}  // namespace
