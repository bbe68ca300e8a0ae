// The ZModem wire format: every header kind and subpacket comes back whole
// from the parser whatever the chunks, damaged ones are reported and never
// delivered, and the escaping keeps ZDLE and flow control off the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/ZModemFrames.h"

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + "@\r@\x8d" + std::string(5, '\x18');
}

std::vector<TZFrame> Parse(const std::string& bytes, size_t chunk) {
  TZParser parser;
  std::vector<TZFrame> frames;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    parser.Feed(std::string_view(bytes).substr(at, chunk));
    for (TZFrame frame; parser.Next(frame);) frames.push_back(frame);
  }
  return frames;
}

TEST(ZModemFrames, HeadersAndSubpacketsArriveWholeInAnyChunks) {
  const TZEscape escapes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (bool crc32 : {false, true}) {
    for (const TZEscape& escape : escapes) {
      const std::string wire = "rz\r" + ZHexHeader(TZHeader::At(TZType::ZRQINIT, 0)) +
                               ZHexHeader(TZHeader::Flags(TZType::ZRINIT, 0x23)) +
                               ZBinaryHeader(TZHeader::At(TZType::ZDATA, 0x18111380), crc32, escape) +
                               ZSubpacket(AllBytes(), TZEnd::ZCRCG, crc32, escape) +
                               ZSubpacket("", TZEnd::ZCRCQ, crc32, escape) +
                               ZSubpacket("end", TZEnd::ZCRCE, crc32, escape) +
                               ZHexHeader(TZHeader::At(TZType::ZEOF, 259));
      for (size_t chunk : {1u, 2u, 3u, 7u, 64u, 100000u}) {
        SCOPED_TRACE("crc32 " + std::to_string(crc32) + " chunk " + std::to_string(chunk));
        const std::vector<TZFrame> frames = Parse(wire, chunk);
        ASSERT_EQ(frames.size(), 7u);
        EXPECT_EQ(frames[0].Header.Type, TZType::ZRQINIT);
        EXPECT_EQ(frames[1].Header.Type, TZType::ZRINIT);
        EXPECT_EQ(frames[1].Header.ZF0(), 0x23);
        EXPECT_EQ(frames[2].Header.Type, TZType::ZDATA);
        EXPECT_EQ(frames[2].Header.Position(), 0x18111380u);
        EXPECT_EQ(frames[3].Kind, TZFrame::TKind::Data);
        EXPECT_EQ(frames[3].Data, AllBytes());
        EXPECT_EQ(frames[3].End, TZEnd::ZCRCG);
        EXPECT_EQ(frames[4].Data, "");
        EXPECT_EQ(frames[4].End, TZEnd::ZCRCQ);
        EXPECT_EQ(frames[5].Data, "end");
        EXPECT_EQ(frames[6].Header.Type, TZType::ZEOF);
        EXPECT_EQ(frames[6].Header.Position(), 259u);
      }
      // Outside the ZDLE pairs nothing that a modem or telnet would take
      // for itself, nor what the remote asked to have escaped.
      const std::string data = ZSubpacket(AllBytes(), TZEnd::ZCRCG, crc32, escape);
      std::string raw;
      for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == ZDle) ++i;
        else raw += data[i];
      }
      for (char c : {'\x10', '\x11', '\x13', '\x90', '\x91', '\x93'}) EXPECT_EQ(raw.find(c), std::string::npos);
      EXPECT_EQ(raw.find("@\r"), std::string::npos);
      for (char c : raw) {
        const auto byte = static_cast<uint8_t>(c);
        EXPECT_FALSE(escape.Control && (byte & 0x60) == 0) << int(byte);
        EXPECT_FALSE(escape.EightBit && (byte & 0x80) != 0) << int(byte);
      }
    }
  }
}

TEST(ZModemFrames, DamagedFramesAreReportedNotDelivered) {
  for (bool crc32 : {false, true}) {
    std::string header = ZBinaryHeader(TZHeader::At(TZType::ZDATA, 7), crc32, {});
    header[4] ^= 0x01;
    std::string data = ZBinaryHeader(TZHeader::At(TZType::ZDATA, 7), crc32, {}) + ZSubpacket("payload", TZEnd::ZCRCG, crc32, {});
    data[data.find("payload")] = 'P';
    std::string hex = ZHexHeader(TZHeader::At(TZType::ZRPOS, 1));
    hex[6] = 'x';
    const std::string after = ZHexHeader(TZHeader::At(TZType::ZEOF, 0));
    const std::vector<TZFrame> frames = Parse(header + data + hex + after, 3);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].Kind, TZFrame::TKind::BadHeader);
    EXPECT_EQ(frames[1].Kind, TZFrame::TKind::Header);
    EXPECT_EQ(frames[2].Kind, TZFrame::TKind::BadData);
    EXPECT_EQ(frames[3].Kind, TZFrame::TKind::BadHeader);
    EXPECT_EQ(frames[4].Header.Type, TZType::ZEOF);
  }
}

TEST(ZModemFrames, DataAfterAHexHeaderMayCarryEitherCrc) {
  for (bool crc32 : {false, true}) {
    const std::string wire = ZHexHeader(TZHeader::Flags(TZType::ZSINIT, ZEscCtl)) +
                             ZSubpacket(std::string("\x03\0", 2), TZEnd::ZCRCW, crc32, {true, false}) +
                             ZHexHeader(TZHeader::At(TZType::ZRPOS, 5));
    const std::vector<TZFrame> frames = Parse(wire, 1);
    ASSERT_EQ(frames.size(), 3u) << crc32;
    EXPECT_EQ(frames[1].Kind, TZFrame::TKind::Data);
    EXPECT_EQ(frames[1].Data, std::string("\x03\0", 2));
    EXPECT_EQ(frames[2].Header.Type, TZType::ZRPOS);
  }
}

TEST(ZModemFrames, OverlongSubpacketIsDroppedAndTheNextHeaderFound) {
  const std::string wire = ZBinaryHeader(TZHeader::At(TZType::ZDATA, 0), true, {}) +
                           std::string(TZParser::MaxSubpacket + 1, 'a') + ZHexHeader(TZHeader::At(TZType::ZEOF, 9));
  const std::vector<TZFrame> frames = Parse(wire, 4096);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].Kind, TZFrame::TKind::BadData);
  EXPECT_EQ(frames[2].Header.Type, TZType::ZEOF);
}

TEST(ZModemFrames, FiveCansCancelAndNothingAfterIsTaken) {
  TZParser parser;
  parser.Feed(std::string(4, '\x18') + "x" + std::string(5, '\x18') + ZHexHeader(TZHeader::At(TZType::ZFIN, 0)));
  TZFrame frame;
  ASSERT_TRUE(parser.Next(frame));
  EXPECT_EQ(frame.Kind, TZFrame::TKind::Cancel);
  EXPECT_FALSE(parser.Next(frame));
  EXPECT_TRUE(parser.Cancelled());
}

}  // namespace
