/*
 * Checks conversion between UTF-8 bytes and UTF-16, including U+FFFD replacement of malformed
 * input in each direction and a round trip over boundary code points.
 */
#include <gtest/gtest.h>

#include <string>

#include "PrintableBytes.h"
#include "core/TextHelpers.h"

namespace {

struct TUtf8Case {
  std::string utf8;
  std::u16string utf16;
};
// Test names show the input, not the bytes of the case.
void PrintTo(const TUtf8Case& c, std::ostream* os) { *os << PrintableBytes(c.utf8); }

class Utf8ToUtf16Table : public ::testing::TestWithParam<TUtf8Case> {};

// Overlong, surrogate and above-range sequences give one U+FFFD per byte. A sequence cut short, by
// another byte or by the end of the input, gives a single U+FFFD for the whole prefix.
TEST_P(Utf8ToUtf16Table, DecodesOrReplaces) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Table,
    ::testing::Values(TUtf8Case{"", u""},
                      TUtf8Case{"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
                      TUtf8Case{"\xE2\x82\xAC", u"\u20AC"},
                      TUtf8Case{"\xF0\x9F\x98\x80", u"\U0001F600"},
                      TUtf8Case{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      TUtf8Case{"\x80", u"\uFFFD"},
                      TUtf8Case{"a\xE2\x82" "b", u"a\uFFFDb"},          // truncated sequence
                      TUtf8Case{"\xE2\x82", u"\uFFFD"},                 // truncated at the end
                      TUtf8Case{"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
                      TUtf8Case{"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // overlong
                      TUtf8Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
                      TUtf8Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
                      TUtf8Case{"\xFF" "x", u"\uFFFDx"}));

// A lone or misordered surrogate becomes EF BF BD. In D83D D83D DE00 the first high surrogate is
// replaced, and the second pairs with DE00.
TEST(Utf, Utf16ToUtf8EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"Gr\u00FC\u00DFe \u20AC \U0001F600"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}

// The samples sit at each UTF-8 length boundary and on both sides of the surrogate range.
TEST(Utf, RoundTripsEveryPlaneSample) {
  const std::u16string text = u"\u0001\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF\U00010000\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

}  // namespace
