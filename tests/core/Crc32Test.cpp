/*
 * Checks Crc32 and StrCrc32 against fixed expected values, an empty text and a null pointer with
 * length zero. It also checks them against a bit-at-a-time CRC worked out inside the test, for
 * start offsets 0 to 7 and every length that fits in the 80 bytes.
 */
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

// Eight bytes are taken at a time: every length and start offset must give
// the bitwise CRC (reflected polynomial 0xEDB88320).
TEST(Crc32, EveryLengthAndOffsetMatchesTheBitwiseCrc) {
  std::string data;
  for (int i = 0; i < 80; ++i) data += static_cast<char>(i * 37 + 11);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; offset + length <= data.size(); ++length) {
      uint32_t crc = 0xFFFFFFFFu;
      for (size_t i = offset; i < offset + length; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        // Drops one bit at a time and folds in the polynomial whenever the dropped low bit was 1.
        // Starting from all ones and inverting at the end, as the ~crc below does, gives the value
        // Crc32 must return.
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
      }
      ASSERT_EQ(Crc32(data.data() + offset, length), ~crc) << "offset " << offset << " length " << length;
    }
  }
}
