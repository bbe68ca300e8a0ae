/*
 * These tests check how names and CHRS strings map to codes, and each code's display name, caption
 * key and code page. They also check decoding, encoding and decoding with folding. Codes with no
 * table of their own are unspecified, unsupported and unknown; they fall back to IBMPC and code
 * page 437.
 */
#include <gtest/gtest.h>

#include <string>

#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {

// Every byte value from 0 to 255 appears once, so a decode touches every entry of a table.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    bytes.push_back(static_cast<char>(b));
  return bytes;
}

}  // namespace

TEST(Charset, CharsetByNameComparesAsciiLettersWithoutCase) {
  struct TCase {
    std::string_view name;
    uint8_t code;
  };
  const TCase cases[] = {
      {"IBMPC", meIBMPC},      {"ascii", meIBMPC},       {"PC-8", meIBMPC},      {"cp437", meIBMPC},
      {"latin-1", meLatin1},   {"Iso-8859-1", meLatin1}, {"+7_FIDO", meCP866},   {"CP866", meCP866},
      {"utf-8", meUTF8},       {"CP895", meKamenicky},   {"CP850", meCP850},     {"LATIN-2", meLatin2},
      {"ISO-8859-2", meLatin2}, {"CP852", meCP852},      {"CP1250", meCP1250},   {"CP1251", meCP1251},
      {"CP1252", meCP1252},    {"cp10000", meCP10000},   {"", meOther},          {"KOI8-R", meOther},
      {"UTF8", meOther},       {"IBMPC 2", meOther},     {"LATİN-1", meOther},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CharsetByName(c.name), c.code) << c.name;
}

TEST(Charset, ChrsNamesReadBackAsTheirCode) {
  // The CHRS value is the set's name, a blank and a level number.
  EXPECT_EQ(CharsetName(meUTF8), "UTF-8 4");
  EXPECT_EQ(CharsetName(meKamenicky), "CP895 2");
  for (uint8_t code : {0, 1, 14, 255})
    EXPECT_EQ(CharsetName(code), "") << int(code);
  // Each named code must round-trip: the part of its CHRS value before the blank reads back as the
  // same code.
  for (uint8_t code = meIBMPC; code <= meCP10000; ++code) {
    std::string chrs = CharsetName(code);
    EXPECT_EQ(CharsetByName(chrs.substr(0, chrs.find(' '))), code) << chrs;
  }
}

TEST(Charset, DisplayNamesCaptionKeysAndCodePages) {
  struct TCase {
    uint8_t code;
    std::u16string_view displayName;
    std::string_view captionKey;
    int codePage;
  };
  const TCase cases[] = {
      {meUnspecified, u"-", "", 437},
      {meOther, u"(Unsupported)", "", 437},
      {meIBMPC, u"IBMPC", "Encoding_IBMPC", 437},
      {meLatin1, u"Latin-1", "Encoding_Latin1", 28591},
      {meUTF8, u"UTF-8", "Encoding_UTF8", 65001},
      {meKamenicky, u"CP895", "Encoding_Kamenicky", 895},
      {meLatin2, u"Latin-2", "Encoding_Latin2", 28592},
      {meCP10000, u"CP10000", "Encoding_CP10000", 10000},
      {14, u"?", "", 437},
      {255, u"?", "", 437},
  };
  // Codes with no set get an empty caption key and code page 437. Unsupported shows its own label,
  // and unknown codes show a question mark.
  for (const TCase& c : cases) {
    EXPECT_EQ(CharsetDisplayName(c.code), c.displayName) << int(c.code);
    EXPECT_EQ(CharsetCaptionKey(c.code), c.captionKey) << int(c.code);
    EXPECT_EQ(CodePageOf(c.code), c.codePage) << int(c.code);
  }
}

TEST(Charset, DecodesEachCodeThroughItsCodePage) {
  struct TCase {
    uint8_t code;
    std::string_view bytes;
    std::u16string_view text;
  };
  // Bytes that Latin-1, CP1250 and CP1252 leave unmapped decode to the C1 control with the same
  // value, as the expected texts show.
  const TCase cases[] = {
      {meKamenicky, "\x80", u"Č"},
      {meIBMPC, "\x80", u"Ç"},
      {meIBMPC, "Hi\x81\xC9\xFF", u"Hiü╔\u00A0"},
      {meLatin1, "\x80\xE9", u"\u0080é"},
      {meCP866, "\x8F\xE0\xA8\xA2\xA5\xE2", u"Привет"},
      {meCP1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
      {meCP850, "\xD5\xE7", u"ıþ"},
      {meLatin2, "\xA9\xE8", u"Šč"},
      {meCP852, "\xE6\x9F", u"Šč"},
      {meCP1250, "\x8A\xE8\x81", u"Šč\u0081"},
      {meCP1252, "\x80\x9D\xFF", u"€\u009Dÿ"},
      {meCP10000, "\x8A\xBD\xDB", u"ä\u2126€"},
      {meUTF8, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", u"Grüße \U0001F600"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DecodeCharset(c.bytes, c.code), c.text) << int(c.code);
}

TEST(Charset, DecodingFoldedEqualsDecodingThenFoldingForEveryCodeAndByte) {
  // Every byte, twice over, so a character set met again reuses its table.
  const std::string bytes = AllBytes() + "Stra\xDF" "e" + AllBytes();
  std::u16string folded;
  for (int round = 0; round < 2; ++round)
    for (int code = 0; code <= 15; ++code) {
      // The call writes into the same buffer every time, so it must replace the old contents and
      // not add to them.
      DecodeFoldedInto(bytes, static_cast<uint8_t>(code), folded);
      EXPECT_EQ(folded, FoldText(DecodeCharset(bytes, static_cast<uint8_t>(code)))) << code;
    }
  DecodeFoldedInto("STRA\xC3\x9F" "E \xD0\x9F", meUTF8, folded);
  // Sharp s folds to two letters, so the folded text is longer than the decoded one.
  EXPECT_EQ(folded, u"strasse п");
  DecodeFoldedInto("", meLatin1, folded);
  EXPECT_TRUE(folded.empty()) << "the buffer's old text is gone";
}

TEST(Charset, UnspecifiedUnsupportedAndUnknownCodesDecodeAsIbmPc) {
  const std::u16string ibmpc = DecodeCharset(AllBytes(), meIBMPC);
  // These are the unspecified code, the unsupported code, and two codes past the named sets.
  for (uint8_t code : {0, 1, 14, 200})
    EXPECT_EQ(DecodeCharset(AllBytes(), code), ibmpc) << int(code);
}

TEST(Charset, MalformedUtf8DecodesToReplacementCharacters) {
  struct TCase {
    std::string_view bytes;
    std::u16string_view text;
  };
  // One bad byte gives one replacement character each time. A cut sequence gives one, the
  // three-byte surrogate gives three, and the two-byte overlong form gives two.
  const TCase cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"a\xC3", u"a\uFFFD"},          // cut in the middle of a character
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong slash
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DecodeCharset(c.bytes, meUTF8), c.text);
}

TEST(Charset, EncodesTextWithQuestionMarksForMissingCharacters) {
  struct TCase {
    std::u16string_view text;
    uint8_t code;
    std::string_view bytes;
  };
  // Each missing character becomes a single question mark, even one outside the BMP that takes two
  // UTF-16 units. In UTF-8 a lone surrogate becomes the encoded replacement character, and meOther
  // encodes as IBMPC.
  const TCase cases[] = {
      {u"Čaj", meKamenicky, "\x80" "aj"},
      {u"Жук", meKamenicky, "???"},
      {u"Ç€", meIBMPC, "\x80?"},
      {u"€", meCP1252, "\x80"},
      {u"€", meLatin1, "?"},
      {u"Привет", meCP866, "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {u"\U0001F600", meCP1251, "?"},
      {u"Grüße \U0001F600", meUTF8, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"},
      {u"a\xD800" u"b", meUTF8, "a\xEF\xBF\xBD" "b"},  // lone surrogate
      {u"Ç", meOther, "\x80"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EncodeCharset(c.text, c.code), c.bytes) << int(c.code);
}

TEST(Charset, EmptyInputGivesEmptyOutputForEveryCode) {
  // All 256 codes are checked, including every one with no table.
  for (int code = 0; code < 256; ++code) {
    EXPECT_TRUE(DecodeCharset("", static_cast<uint8_t>(code)).empty()) << code;
    EXPECT_TRUE(EncodeCharset(u"", static_cast<uint8_t>(code)).empty()) << code;
  }
}
