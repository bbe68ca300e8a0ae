// Every byte of every single-byte table against the system's iconv(3). The
// tables follow the Windows code pages; where iconv differs, the difference
// is intended and listed below.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CharsetTables.h"

namespace {

// What iconv makes of one byte: a character, or nothing when it refuses.
std::optional<char16_t> IconvDecode(const char* iconvName, unsigned char byte) {
  // Converts into little-endian UTF-16, so one character of the basic plane is exactly two output
  // bytes, low byte first; a missing iconv converter throws instead of counting as a refused byte.
  iconv_t cd = iconv_open("UTF-16LE", iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv lacks ") + iconvName);
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = sizeof out;
  size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Refusal is either an iconv error or an output of other than two bytes, such as nothing or a
  // four-byte surrogate pair.
  if (result == static_cast<size_t>(-1) || sizeof out - outLeft != 2)
    return std::nullopt;
  // Low byte first: output bytes 0x41 0x00 give 0x0041.
  return static_cast<char16_t>(out[0] | out[1] << 8);
}

struct TKnownDifference {
  int codePage;
  unsigned char byte;
  std::optional<char16_t> iconv;  // nullopt: iconv refuses the byte
  // What the table's ToWide must return for this byte.
  char16_t ours;
};

// The first test counts every entry it meets and compares the count with this array's size, so an
// entry whose byte is never checked makes it fail.
const TKnownDifference KnownDifferences[] = {
    // Bytes Windows leaves undefined decode to the C1 control of the same value.
    {1250, 0x81, std::nullopt, 0x0081},
    {1250, 0x83, std::nullopt, 0x0083},
    {1250, 0x88, std::nullopt, 0x0088},
    {1250, 0x90, std::nullopt, 0x0090},
    {1250, 0x98, std::nullopt, 0x0098},
    {1251, 0x98, std::nullopt, 0x0098},
    {1252, 0x81, std::nullopt, 0x0081},
    {1252, 0x8D, std::nullopt, 0x008D},
    {1252, 0x8F, std::nullopt, 0x008F},
    {1252, 0x90, std::nullopt, 0x0090},
    {1252, 0x9D, std::nullopt, 0x009D},
    // Windows' Mac Roman: ohm sign, increment, Apple logo at U+F8FF.
    {10000, 0xBD, 0x03A9, 0x2126},
    {10000, 0xC6, 0x0394, 0x2206},
    {10000, 0xF0, 0xE01E, 0xF8FF},
    // Kamenicky against code page 437.
    {895, 0x80, 0x00C7, u'Č'},
    {895, 0x83, 0x00E2, u'ď'},
    {895, 0x85, 0x00E0, u'Ď'},
    {895, 0x86, 0x00E5, u'Ť'},
    {895, 0x87, 0x00E7, u'č'},
    {895, 0x88, 0x00EA, u'ě'},
    {895, 0x89, 0x00EB, u'Ě'},
    {895, 0x8A, 0x00E8, u'Ĺ'},
    {895, 0x8B, 0x00EF, u'Í'},
    {895, 0x8C, 0x00EE, u'ľ'},
    {895, 0x8D, 0x00EC, u'ĺ'},
    {895, 0x8F, 0x00C5, u'Á'},
    {895, 0x91, 0x00E6, u'ž'},
    {895, 0x92, 0x00C6, u'Ž'},
    {895, 0x95, 0x00F2, u'Ó'},
    {895, 0x96, 0x00FB, u'ů'},
    {895, 0x97, 0x00F9, u'Ú'},
    {895, 0x98, 0x00FF, u'ý'},
    {895, 0x9B, 0x00A2, u'Š'},
    {895, 0x9C, 0x00A3, u'Ľ'},
    {895, 0x9D, 0x00A5, u'Ý'},
    {895, 0x9E, 0x20A7, u'Ř'},
    {895, 0x9F, 0x0192, u'ť'},
    {895, 0xA4, 0x00F1, u'ň'},
    {895, 0xA5, 0x00D1, u'Ň'},
    {895, 0xA6, 0x00AA, u'Ů'},
    {895, 0xA7, 0x00BA, u'Ô'},
    {895, 0xA8, 0x00BF, u'š'},
    {895, 0xA9, 0x2310, u'ř'},
    {895, 0xAA, 0x00AC, u'ŕ'},
    {895, 0xAB, 0x00BD, u'Ŕ'},
    {895, 0xAD, 0x00A1, u'§'},
};

// Linear scan; the first matching entry wins.
const TKnownDifference* FindKnownDifference(int codePage, unsigned char byte) {
  for (const TKnownDifference& difference : KnownDifferences)
    if (difference.codePage == codePage && difference.byte == byte)
      return &difference;
  return nullptr;
}

struct TIconvPage {
  const TSingleByteCodePage* page;
  const char* iconvName;
};

// Kamenicky is reached only through KamenickyCodePage and is compared with CP437, so its
// difference entries cover every byte where the two part ways.
std::vector<TIconvPage> PagesWithIconvNames() {
  return {{FindSingleByteCodePage(437), "CP437"},       {FindSingleByteCodePage(850), "CP850"},
          {FindSingleByteCodePage(852), "CP852"},       {FindSingleByteCodePage(866), "CP866"},
          {FindSingleByteCodePage(1250), "CP1250"},     {FindSingleByteCodePage(1251), "CP1251"},
          {FindSingleByteCodePage(1252), "CP1252"},     {FindSingleByteCodePage(10000), "MACINTOSH"},
          {FindSingleByteCodePage(28591), "ISO-8859-1"}, {FindSingleByteCodePage(28592), "ISO-8859-2"},
          {&KamenickyCodePage(), "CP437"}};
}

}  // namespace

TEST(CharsetTables, EveryByteMatchesIconvExceptTheKnownDifferences) {
  std::vector<TIconvPage> pages = PagesWithIconvNames();
  // One entry per table that SingleByteCodePages returns, plus Kamenicky; a table added without an
  // iconv name here fails this check.
  ASSERT_EQ(pages.size(), SingleByteCodePages().size() + 1);
  int differencesSeen = 0;
  for (const TIconvPage& entry : pages) {
    ASSERT_NE(entry.page, nullptr) << entry.iconvName;
    // The known differences are keyed by this number; the Kamenicky entries use 895.
    int codePage = entry.page->CodePage();
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<unsigned char>(b);
      // Opens a fresh iconv converter for every byte of every page.
      std::optional<char16_t> iconv = IconvDecode(entry.iconvName, byte);
      char16_t ours = entry.page->ToWide(byte);
      // Every failure reported below in this iteration carries the code page and the byte.
      SCOPED_TRACE(testing::Message() << "code page " << codePage << " byte 0x" << std::hex << b);
      if (const TKnownDifference* difference = FindKnownDifference(codePage, byte)) {
        ++differencesSeen;
        EXPECT_EQ(iconv, difference->iconv);
        EXPECT_EQ(ours, difference->ours);
      } else {
        // A byte iconv refuses that is not listed stops the test here.
        ASSERT_TRUE(iconv.has_value());
        EXPECT_EQ(ours, *iconv);
      }
    }
  }
  // Each listed difference must have been met exactly once.
  EXPECT_EQ(differencesSeen, static_cast<int>(std::size(KnownDifferences)));
}

TEST(CharsetTables, EveryTableIsOneToOneAndEncodesBackToItsBytes) {
  std::vector<const TSingleByteCodePage*> pages = SingleByteCodePages();
  pages.push_back(&KamenickyCodePage());
  for (const TSingleByteCodePage* page : pages) {
    SCOPED_TRACE(page->CodePage());
    std::set<char16_t> seen;
    std::string all;
    for (int b = 0; b < 256; ++b) {
      auto byte = static_cast<unsigned char>(b);
      // insert reports false when an earlier byte already decoded to the same character, i.e. the
      // table is not one to one.
      EXPECT_TRUE(seen.insert(page->ToWide(byte)).second) << "byte " << b;
      EXPECT_EQ(page->FromWide(page->ToWide(byte)), byte);
      all.push_back(static_cast<char>(byte));
    }
    // all holds the bytes 0 to 255 in order, so the whole-string Decode and Encode must round-trip
    // all of them.
    EXPECT_EQ(page->Encode(page->Decode(all)), all);
  }
}

// 895 is absent from the lookup; Kamenicky is reached only through KamenickyCodePage.
TEST(CharsetTables, OnlyTheListedWindowsCodePagesHaveTables) {
  for (int codePage : {437, 850, 852, 866, 1250, 1251, 1252, 10000, 28591, 28592})
    EXPECT_NE(FindSingleByteCodePage(codePage), nullptr) << codePage;
  for (int codePage : {0, 895, 65001, 1253, 28595})
    EXPECT_EQ(FindSingleByteCodePage(codePage), nullptr) << codePage;
}

TEST(CharsetTables, CharactersACodePageLacksEncodeAsOneQuestionMarkEach) {
  const TSingleByteCodePage& cp437 = *FindSingleByteCodePage(437);
  EXPECT_EQ(cp437.FromWide(u'€'), '?');
  // A surrogate pair is one character; a lone surrogate is one too.
  EXPECT_EQ(cp437.Encode(u"a\U0001F600b\xD800" u"c"), "a?b?c");
  // A lone low surrogate on its own also becomes exactly one question mark.
  EXPECT_EQ(cp437.Encode(u"\xDC00"), "?");
  // A real question mark in the input stays one byte, just like a character the page does have.
  EXPECT_EQ(cp437.Encode(u"?\u00C7"), "?\x80");
}
