#include <gtest/gtest.h>

#include <string>

#include "core/Crc32.h"

TEST(Crc32, MatchesStandardCheckValues) {
  EXPECT_EQ(StrCrc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(StrCrc32("a"), 0xE8B7BE43u);
  EXPECT_EQ(StrCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(StrCrc32(""), 0u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(Crc32, CoversEveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Crc32(all.data(), all.size()), 0x29058C73u);
  EXPECT_EQ(StrCrc32(all), 0x29058C73u);
}
