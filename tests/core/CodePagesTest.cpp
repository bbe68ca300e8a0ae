/*
 * Checks the fixed CP437 and Windows-1252 tables and the OemToAnsiStr and AnsiToOemStr conversions
 * against the C library's iconv, one byte at a time. IconvByte performs the one-byte conversion,
 * and IconvToUnicode narrows its result to a single UTF-16 unit. Where iconv has no mapping for a
 * byte, the conversions must produce a question mark.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>

#include "core/CodePages.h"
#include "core/TextHelpers.h"

namespace {

// Converts one byte with the C library's iconv; nullopt when iconv rejects it.
std::optional<std::string> IconvByte(const char* from, const char* to, unsigned char byte) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // A missing converter is reported as a failure, then treated as a rejected byte.
    ADD_FAILURE() << "iconv lacks " << from << " -> " << to;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = sizeof out;
  size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::nullopt;
  // Only the bytes iconv actually wrote, from out up to outPtr; this may be empty.
  return std::string(out, outPtr);
}

std::optional<char16_t> IconvToUnicode(const char* from, unsigned char byte) {
  auto utf16 = IconvByte(from, "UTF-16LE", byte);
  // Anything other than exactly one UTF-16 unit counts as no mapping.
  if (!utf16 || utf16->size() != 2) return std::nullopt;
  return static_cast<char16_t>(static_cast<unsigned char>((*utf16)[0]) |
                               static_cast<unsigned char>((*utf16)[1]) << 8);
}

bool IsUndefinedIn1252(unsigned b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

TEST(CodePages, Cp437TableMatchesIconv) {
  for (unsigned b = 0; b < 256; ++b) {
    auto expected = IconvToUnicode("CP437", static_cast<unsigned char>(b));
    ASSERT_TRUE(expected) << "byte " << b;
    EXPECT_EQ(Cp437Unicode[b], *expected) << "byte " << b;
  }
}

// iconv rejects the five bytes Windows-1252 leaves undefined; the table maps
// them to the C1 controls of the same value, as Windows does.
TEST(CodePages, Cp1252TableMatchesIconvExceptUndefinedBytes) {
  for (unsigned b = 0; b < 256; ++b) {
    auto expected = IconvToUnicode("WINDOWS-1252", static_cast<unsigned char>(b));
    if (IsUndefinedIn1252(b)) {
      EXPECT_FALSE(expected) << "byte " << b;
      // The table holds the byte's own value for these undefined positions.
      EXPECT_EQ(Cp1252Unicode[b], b);
    } else {
      ASSERT_TRUE(expected) << "byte " << b;
      EXPECT_EQ(Cp1252Unicode[b], *expected) << "byte " << b;
    }
  }
}

TEST(CodePages, ConversionsMatchIconvWithQuestionMarkForMissing) {
  for (unsigned b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    // value_or("?"): wherever iconv rejects a byte, the conversion must give a single question
    // mark.
    EXPECT_EQ(OemToAnsiStr(byte), IconvByte("CP437", "WINDOWS-1252", b).value_or("?")) << "byte " << b;
    EXPECT_EQ(AnsiToOemStr(byte), IconvByte("WINDOWS-1252", "CP437", b).value_or("?")) << "byte " << b;
  }
}

TEST(CodePages, GermanTextRoundTripsAndBoxDrawingBecomesQuestionMark) {
  // The tail of carriage return, byte 0x01 and ASCII letters must pass through both directions
  // unchanged.
  const std::string oem = "Gr\x81\xE1" "e \x84\x94\x81\x8E\x99\x9A \x9C\r\x01MSGID";
  const std::string ansi = "Gr\xFC\xDF" "e \xE4\xF6\xFC\xC4\xD6\xDC \xA3\r\x01MSGID";
  EXPECT_EQ(OemToAnsiStr(oem), ansi);
  EXPECT_EQ(AnsiToOemStr(ansi), oem);
  EXPECT_EQ(OemToAnsiStr("\xC9\xCD\xBB"), "???");
  EXPECT_EQ(AnsiToOemStr("\x80\x81"), "??");
  // Empty input gives empty output.
  EXPECT_EQ(OemToAnsiStr(""), "");
}

TEST(CodePages, EveryMappedCharacterRoundTrips) {
  for (unsigned b = 0; b < 256; ++b) {
    std::string oem(1, static_cast<char>(b));
    std::string ansi = OemToAnsiStr(oem);
    // A byte that became '?' cannot be traced back, so it is checked only when the byte itself was
    // '?'.
    if (ansi != "?" || oem == "?") {
      EXPECT_EQ(AnsiToOemStr(ansi), oem) << "byte " << b;
    }
  }
}

}  // namespace
