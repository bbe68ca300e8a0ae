#include <gtest/gtest.h>

#include <string>

#include "comm/BinkPCompress.h"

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
  for (size_t at = 0; at < wire.size(); at += 777) {
    ASSERT_TRUE(inflater.Inflate(std::string_view(wire).substr(at, 777), static_cast<int64_t>(text.size()), out));
  }
  EXPECT_TRUE(out == text);
}

TEST(BinkPCompress, MoreThanTheLimitOrGarbageIsRefused) {
  TBinkPDeflater deflater;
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
  for (const char* name : {"0000abcd.su0", "0000ABCD.MO1", "x.we9", "files.zip", "a.tar.gz", "b.RAR", "c.7z"}) {
    EXPECT_FALSE(BinkPWorthCompressing(name, 1 << 20)) << name;
  }
}

}  // namespace
