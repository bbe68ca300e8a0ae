/*
 * Tests the deflate streams of a BinkP session: a deflater fed in pieces and closed with a final
 * flag, an inflater fed in pieces with a cap on its output size, switching compression off once
 * blocks stop shrinking, and the choice by name and size of which files are compressed.
 */
#include <gtest/gtest.h>

#include <string>

#include "comm/BinkPCompress.h"
#include "comm/support/Pattern.h"

namespace {

TEST(BinkPCompress, AStreamInPiecesInflatesToTheSameBytes) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "AREA:TEST " + std::to_string(i) + "\r";
  TBinkPDeflater deflater;
  std::string wire = deflater.Compress(text.substr(0, 1000), false);
  wire += deflater.Compress(text.substr(1000), true);
  EXPECT_LT(wire.size(), text.size() / 3);
  TBinkPInflater inflater;
  std::string out;
  // Pieces of 777 bytes cut the stream at points unrelated to the two Compress calls, so the
  // inflater must keep its state between calls.
  for (size_t at = 0; at < wire.size(); at += 777) {
    ASSERT_TRUE(inflater.Inflate(std::string_view(wire).substr(at, 777), static_cast<int64_t>(text.size()), out));
  }
  EXPECT_TRUE(out == text);
}

TEST(BinkPCompress, AStreamStopsCompressingWhereItStopsShrinkingAndStillInflatesWhole) {
  std::string text;
  while (text.size() < 300000) text += "AREA:TEST SEEN-BY: 5020/1042 " + std::to_string(text.size()) + "\r";
  struct Case {
    const char* what;
    std::string bytes;
    bool compressingAtEnd;
    size_t maxWire;
  } cases[] = {{"text", text, true, text.size() / 3},
               {"text then noise", text + Noise(1 << 20, 11), false, text.size() / 3 + (1 << 20) + 2000},
               {"noise", Noise(1 << 20, 11), false, (1 << 20) + 2000}};
  for (const Case& c : cases) {
    TBinkPDeflater deflater;
    std::string wire;
    bool compressing = true;
    // Pieces of 32767 bytes, the size of a full data frame in the frame tests.
    for (size_t at = 0; at < c.bytes.size(); at += 32767) {
      wire += deflater.Compress(std::string_view(c.bytes).substr(at, 32767), false);
      compressing = deflater.Compressing();
    }
    wire += deflater.Compress({}, true);
    // Compressing is read after each piece, so this is the state after the last one: on for plain
    // text, off once noise has followed.
    EXPECT_EQ(compressing, c.compressingAtEnd) << c.what;
    EXPECT_LE(wire.size(), c.maxWire) << c.what;
    TBinkPInflater inflater;
    std::string out;
    ASSERT_TRUE(inflater.Inflate(wire, static_cast<int64_t>(c.bytes.size()), out)) << c.what;
    EXPECT_TRUE(out == c.bytes) << c.what;
  }
}

TEST(BinkPCompress, AFirstBlockPaysWhenItShrinksByATenth) {
  std::string text;
  while (text.size() < 32767) text += "Hello, point. Regards, hub.\r";
  EXPECT_TRUE(BinkPCompressionPays(text));
  EXPECT_FALSE(BinkPCompressionPays(Noise(32767, 11)));
  // A tenth of 32767 is about 3276 bytes; the 1767 spaces save less than that, so this block does
  // not pay.
  EXPECT_FALSE(BinkPCompressionPays(Noise(31000, 11) + std::string(1767, ' '))) << "shrinks, but by less than a tenth";
}

TEST(BinkPCompress, MoreThanTheLimitOrGarbageIsRefused) {
  TBinkPDeflater deflater;
  // Ten MiB of zeros deflate to a tiny stream; with a limit of 1000 the inflater refuses it before
  // its output reaches 1 MiB.
  std::string bomb = deflater.Compress(std::string(10 << 20, '\0'), true);
  TBinkPInflater inflater;
  std::string out;
  EXPECT_FALSE(inflater.Inflate(bomb, 1000, out));
  EXPECT_LT(out.size(), size_t{1} << 20);
  TBinkPInflater other;
  EXPECT_FALSE(other.Inflate("not a zlib stream at all", 1000, out));
}

TEST(BinkPCompress, PacketsAreWorthItBundlesArchivesAndTinyFilesAreNot) {
  for (const char* name : {"0000abcd.pkt", "nodelist.123", "readme", "file.txt"}) {
    EXPECT_TRUE(BinkPWorthCompressing(name, 4096)) << name;
    EXPECT_FALSE(BinkPWorthCompressing(name, BinkPCompressMinBytes - 1)) << name;
  }
  // Bundle and archive names are refused whatever their size or letter case.
  for (const char* name : {"0000abcd.su0", "0000ABCD.MO1", "x.we9", "files.zip", "a.tar.gz", "b.RAR", "c.7z"}) {
    EXPECT_FALSE(BinkPWorthCompressing(name, 1 << 20)) << name;
  }
}

}  // namespace
