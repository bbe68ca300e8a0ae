/*
 * Checks the byte-string and UTF-16 text helpers: position searches, replacement, splitting, word
 * and parameter extraction, walking CR-ended lines, trimming controls, and finding kludge and
 * origin lines in message text. Every position these helpers return is 1-based, with 0 meaning no
 * match. Table cases run as gtest parameterized suites, whose PrintTo overloads give each case its
 * printed name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintableBytes.h"
#include "core/TextHelpers.h"

using namespace std::string_literals;

namespace {

// In xabyab the last ab starts at index 4 and is reported as 5. No match, an empty needle or a
// needle longer than the text all give 0.
TEST(TextHelpers, RPosFindsLastOccurrence) {
  EXPECT_EQ(RPos("ab", "xabyab"), 5u);
  EXPECT_EQ(RPos("ab", "abx"), 1u);
  EXPECT_EQ(RPos("q", "abc"), 0u);
  EXPECT_EQ(RPos("abcd", "abc"), 0u);
  EXPECT_EQ(RPos("", "abc"), 0u);
}

// Replacement works byte by byte, so a byte above 127 is replaced like any other.
TEST(TextHelpers, ReplaceCharReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceChar("a.b.c", '.', '_'), "a_b_c");
  EXPECT_EQ(ReplaceChar("\xE4x\xE4", '\xE4', 'a'), "axa");
}

// The prefix comes first and the text second. A string_view is compared over its full length, so
// its embedded zero fails the match at the third byte.
TEST(TextHelpers, StartsWithIsCaseSensitiveAndLengthChecked) {
  EXPECT_TRUE(StartsWith("AREA:", "AREA:FIDO.GER"));
  EXPECT_TRUE(StartsWith("AREA:", "AREA:"));
  EXPECT_TRUE(StartsWith("", ""));
  EXPECT_FALSE(StartsWith("AREA:", "AREA"));
  EXPECT_FALSE(StartsWith("area:", "AREA:X"));
  EXPECT_FALSE(StartsWith("AREA:", std::string_view("AR\0A:X", 6)));

  const char shortBuffer[] = "AR";  // the zero-terminated form must not read past the zero
  EXPECT_FALSE(StartsWith("AREA:", shortBuffer));
  EXPECT_TRUE(StartsWith("AR", shortBuffer));
  EXPECT_TRUE(StartsWith("", shortBuffer));
}

// Traced rule: an item takes its first character whatever it is, and a later comma ends it. So
// a,,b gives a and ,b, and ,a stays whole. A trailing comma adds nothing, blanks are kept, and
// empty input gives one empty item.
TEST(TextHelpers, SplitCommaListNeverMakesEmptyItems) {
  using List = std::vector<std::string>;
  EXPECT_EQ(SplitCommaList("a,b,c"), (List{"a", "b", "c"}));
  EXPECT_EQ(SplitCommaList("a,,b"), (List{"a", ",b"}));
  EXPECT_EQ(SplitCommaList(",a"), (List{",a"}));
  EXPECT_EQ(SplitCommaList("a,"), (List{"a"}));
  EXPECT_EQ(SplitCommaList(" a , b"), (List{" a ", " b"}));
  EXPECT_EQ(SplitCommaList(""), (List{""}));
}

// Empty input stays empty instead of becoming a lone backslash.
TEST(TextHelpers, IncludeBackslash) {
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash("dir"), "dir\\");
  EXPECT_EQ(IncludeBackslash("dir\\"), "dir\\");
}

// A cut keeps width minus three characters and appends ..., so abcdef at 5 gives ab.... Below 3
// the result is ... alone, longer than width. The u16 form counts UTF-16 units.
TEST(TextHelpers, Abbreviate) {
  EXPECT_EQ(Abbreviate("abcdef", 5), "ab...");
  EXPECT_EQ(Abbreviate("abc", 2), "...");
  EXPECT_EQ(Abbreviate("abc", 3), "abc");
  EXPECT_EQ(Abbreviate("abcd", 0), "...");
  EXPECT_EQ(Abbreviate(u"\u00E4bcdef", 4), u"\u00E4...");
  EXPECT_EQ(Abbreviate(u"", 0), u"");
}

// The result says whether a replacement happened; an empty pattern counts as no match and leaves
// the string untouched.
TEST(TextHelpers, ReplaceFirstReplacesOnlyTheFirst) {
  std::string s = "a-b-c";
  EXPECT_TRUE(ReplaceFirst(s, "-", "+="));
  EXPECT_EQ(s, "a+=b-c");
  EXPECT_FALSE(ReplaceFirst(s, "x", "y"));
  EXPECT_FALSE(ReplaceFirst(s, "", "y"));
  EXPECT_EQ(s, "a+=b-c");

  std::u16string w = u"@NAME@ and @NAME@";
  EXPECT_TRUE(ReplaceFirst(w, u"@NAME@", u"Joe"));
  EXPECT_EQ(w, u"Joe and @NAME@");
}

// The search resumes after the inserted text: in aaa the match at 0 becomes b and the search goes
// on at the third a, giving ba. A replacement that contains the pattern is never rescanned.
TEST(TextHelpers, ReplaceAllResumesAfterEachMatch) {
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(ReplaceAll(u"abab", u"ab", u"abab"), u"abababab");
  EXPECT_EQ(ReplaceAll(u"x@y@z", u"@", u""), u"xyz");
  EXPECT_EQ(ReplaceAll(u"same", u"s", u"s"), u"same");
  EXPECT_EQ(ReplaceAll(u"text", u"", u"x"), u"text");
  EXPECT_EQ(ReplaceAll(u"", u"a", u"b"), u"");
}

// A line ends at CR, which may be followed by one LF. NextLine on the last line returns the
// pointer to the terminating zero, five bytes past the start of three.
TEST(TextHelpers, FirstLineAndNextLineWalkCrLines) {
  const char* text = "one\r\ntwo\rthree";
  EXPECT_EQ(FirstLine(text), "one");
  const char* p = NextLine(text);
  EXPECT_STREQ(p, "two\rthree");
  EXPECT_EQ(FirstLine(p), "two");
  p = NextLine(p);
  EXPECT_STREQ(p, "three");
  EXPECT_EQ(FirstLine(p), "three");
  const char* end = NextLine(p);
  EXPECT_EQ(end, p + 5);
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(FirstLine("\r"), "");
  EXPECT_STREQ(NextLine("a\r\n\nb"), "\nb") << "only one LF belongs to the line end";
}

// Blanks are space and tab. SkipWord first skips blanks, then one word, and at the end of the text
// it stays on the zero.
TEST(TextHelpers, SkipBlanksAndSkipWord) {
  const char* text = " \t word\xE4 rest";
  const char* p = text;
  SkipBlanks(p);
  EXPECT_STREQ(p, "word\xE4 rest");
  p = text;
  SkipWord(p);
  EXPECT_STREQ(p, " rest") << "bytes above 127 belong to words";
  SkipWord(p);
  EXPECT_EQ(*p, '\0');
  SkipWord(p);
  EXPECT_EQ(*p, '\0');

  const char16_t* w = u"  \u00FCber alles";
  SkipWord(w);
  EXPECT_EQ(std::u16string(w), u" alles");
  SkipBlanks(w);
  EXPECT_EQ(std::u16string(w), u"alles");
}

struct TCutCase {
  std::string text;
  size_t width;
  std::string head;
  std::string rest;
};
// Test names show the input, not the bytes of the case.
void PrintTo(const TCutCase& c, std::ostream* os) { *os << PrintableBytes(c.text) << " at " << c.width; }

class CutAtWordTable : public ::testing::TestWithParam<TCutCase> {};

// CutAtWord moves up to width characters into head and leaves the rest in s; the blanks at a word
// break go to neither side.
TEST_P(CutAtWordTable, CutsAtLastWordThatFits) {
  const TCutCase& c = GetParam();
  std::string s = c.text, head;
  CutAtWord(s, c.width, head);
  EXPECT_EQ(head, c.head);
  EXPECT_EQ(s, c.rest);
}

// Traces: hello world at 8 breaks after hello and drops the blank. With no blank inside the width,
// as verylongword at 4 or the indented text at 5, the cut is hard at the width. Width 0 still
// moves one character, so each call shrinks s.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutAtWordTable,
    ::testing::Values(TCutCase{"hello world", 20, "hello world", ""},
                      TCutCase{"hello world", 11, "hello world", ""},
                      TCutCase{"hello world", 8, "hello", "world"},
                      TCutCase{"hello world", 5, "hello", "world"},
                      TCutCase{"hello    world", 7, "hello", "world"},
                      TCutCase{"a bb ccc dddd", 7, "a bb", "ccc dddd"},
                      TCutCase{"verylongword rest", 4, "very", "longword rest"},
                      TCutCase{"   indented text", 5, "   in", "dented text"},
                      TCutCase{"word   ", 5, "word", ""},
                      TCutCase{"abc", 0, "a", "bc"}));

// Repeated cuts at 16 rewrap the text, splitting the long compound word hard into 16-unit pieces.
// The line cap ends the loop if a call ever fails to shrink s.
TEST(TextHelpers, CutAtWordReflowsWholeParagraph) {
  std::u16string s = u"Der schnelle braune Fuchs springt \u00FCber den faulen Hund und "
                     u"Donaudampfschifffahrtsgesellschaftskapit\u00E4n";
  std::u16string head, joined;
  int lines = 0;
  while (!s.empty()) {
    CutAtWord(s, 16, head);
    EXPECT_LE(head.size(), 16u);
    joined += head + u"|";
    ASSERT_LT(++lines, 20);
  }
  EXPECT_EQ(joined, u"Der schnelle|braune Fuchs|springt \u00FCber den|faulen Hund und|"
                    u"Donaudampfschiff|fahrtsgesellscha|ftskapit\u00E4n|");
}

// Leading blanks are skipped and the word ends at the next blank; letters above U+007F belong to
// the word.
TEST(TextHelpers, FirstWord) {
  EXPECT_EQ(FirstWord(u"  hello world"), u"hello");
  EXPECT_EQ(FirstWord(u"\u00E4\u00F6 x"), u"\u00E4\u00F6");
  EXPECT_EQ(FirstWord(u" \t "), u"");
  EXPECT_EQ(FirstWord(u""), u"");
}

struct TExtractCase {
  std::string text;
  std::string word;
  std::string rest;
};
void PrintTo(const TExtractCase& c, std::ostream* os) { *os << PrintableBytes(c.text); }

class ExtractWordTable : public ::testing::TestWithParam<TExtractCase> {};

// w starts as old, so the empty cases prove it is overwritten. Quotes are plain characters here,
// and the separator after the word stays in s.
TEST_P(ExtractWordTable, TakesWordAndKeepsSeparator) {
  std::string s = GetParam().text, w = "old";
  ExtractWord(s, w);
  EXPECT_EQ(w, GetParam().word);
  EXPECT_EQ(s, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractWordTable,
                         ::testing::Values(TExtractCase{"  foo bar", "foo", " bar"},
                                           TExtractCase{"foo", "foo", ""},
                                           TExtractCase{"\t\xE4x\xF6 y", "\xE4x\xF6", " y"},
                                           TExtractCase{"\"not quoted\"", "\"not", " quoted\""},
                                           TExtractCase{"   ", "", ""},
                                           TExtractCase{"", "", ""}));

class ExtractParamTable : public ::testing::TestWithParam<TExtractCase> {};

// A word may be quoted with a double quote or with DEL (0x7F), and DEL lets the value hold double
// quotes. An unclosed quote runs to the end, and a quote inside a plain word starts no quoting.
TEST_P(ExtractParamTable, TakesQuotedOrPlainWord) {
  std::string s = GetParam().text, w = "old";
  ExtractParam(s, w);
  EXPECT_EQ(w, GetParam().word);
  EXPECT_EQ(s, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractParamTable,
    ::testing::Values(TExtractCase{"  \"two words\" rest", "two words", " rest"},
                      TExtractCase{"\x7F" "del \"q\" x\x7F tail", "del \"q\" x", " tail"},
                      TExtractCase{"\"open to the end", "open to the end", ""},
                      TExtractCase{"\"\" x", "", " x"},
                      TExtractCase{"plain rest", "plain", " rest"},
                      TExtractCase{"a\"b c", "a\"b", " c"},
                      TExtractCase{"  ", "", ""}));

// Three calls take a 1000-character quoted word, a 400-character plain word and the last word,
// leaving s empty.
TEST(TextHelpers, ExtractParamServesLongLines) {
  std::string quoted(1000, 'q');
  std::string s = "  \"" + quoted + "\" " + std::string(400, 'w') + " end";
  std::string w;
  ExtractParam(s, w);
  EXPECT_EQ(w, quoted);
  ExtractParam(s, w);
  EXPECT_EQ(w, std::string(400, 'w'));
  ExtractParam(s, w);
  EXPECT_EQ(w, "end");
  EXPECT_EQ(s, "");
}

// The third argument limits how many characters are searched, and -1 means up to the zero. The c
// at position 3 is found with 3 but not with 2, and nothing is found with 0.
TEST(TextHelpers, PosCharN) {
  EXPECT_EQ(PosCharN('c', "abc", -1), 3u);
  EXPECT_EQ(PosCharN('c', "abc", 3), 3u);
  EXPECT_EQ(PosCharN('c', "abc", 2), 0u);
  EXPECT_EQ(PosCharN('a', "abc", 0), 0u);
  EXPECT_EQ(PosCharN('z', "abc", -1), 0u);
  const char withZero[] = "ab\0c";
  EXPECT_EQ(PosCharN('c', withZero, 10), 0u) << "stops at the zero";
}

// The start is a 1-based position. From 2 the next ab is at 4, from 5 no full match fits, and a
// start of 0 or an empty pattern gives 0.
TEST(TextHelpers, WPosEx) {
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 1), 1u);
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 2), 4u);
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 4), 4u);
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 5), 0u);
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 9), 0u);
  EXPECT_EQ(WPosEx(u"ab", u"abxab", 0), 0u);
  EXPECT_EQ(WPosEx(u"", u"abxab", 1), 0u);
}

// Bytes up to space, the zero included, count as controls, while bytes above 127 such as 0xE4 are
// kept on both sides.
TEST(TextHelpers, TrimControls) {
  EXPECT_EQ(TrimRightCtl("a \t"), "a");
  EXPECT_EQ(TrimRightCtl("a\r\n\x01"s + '\0'), "a");
  EXPECT_EQ(TrimRightCtl(" \xE4 "), " \xE4");
  EXPECT_EQ(TrimRightCtl(" \t"), "");
  EXPECT_EQ(TrimLeftCtl("   "), " ");
  EXPECT_EQ(TrimLeftCtl("\r\n\tx y "), "x y ");
  EXPECT_EQ(TrimLeftCtl("\xE4"), "\xE4");
  EXPECT_EQ(TrimLeftCtl(""), "");
}

// Kludge lines begin with byte 0x01 and end at CR, which may be followed by LF. The body line
// starting with MSGID is not a kludge, and the second MSGID kludge shows that the first one wins.
const std::string MessageText =
    "\x01MSGID: 2:123/1 12345678\r"
    "\x01REPLY 2:5/6 aa \t\r\n"
    "\x01" "FLAGS:\r"
    "\x01TZUTC: 0100\r"
    "MSGID: 9:9/9 in the body\r"
    "\x01MSGID: 2:2/2 second\r"
    "Hello\r";

// Names match case-sensitively as prefixes right after 0x01. An optional colon and the blanks
// after it are skipped, and trailing blanks, tabs and the line end are cut, so REPLY gives 2:5/6
// aa.
TEST(TextHelpers, GetKludgeFindsFirstMatchingControlLine) {
  EXPECT_EQ(GetKludge(MessageText, "MSGID", "none"), "2:123/1 12345678");
  EXPECT_EQ(GetKludge(MessageText, "MSGID:", "none"), "2:123/1 12345678");
  EXPECT_EQ(GetKludge(MessageText, "REPLY", "none"), "2:5/6 aa");
  EXPECT_EQ(GetKludge(MessageText, "FLAGS", "none"), "") << "an empty value is still a match";
  EXPECT_EQ(GetKludge(MessageText, "TZUTC", "none"), "0100");
  EXPECT_EQ(GetKludge(MessageText, "TZ", "none"), "UTC: 0100") << "names are prefixes";
  EXPECT_EQ(GetKludge(MessageText, "msgid", "none"), "none");
  EXPECT_EQ(GetKludge(MessageText, "Hello", "none"), "none");
  EXPECT_EQ(GetKludge(MessageText, "PID", "none"), "none");
  EXPECT_EQ(GetKludge("", "MSGID", "none"), "none");
}

// The last line may end at the end of the text without a CR. A tab after the colon is skipped,
// while tabs inside the value stay.
TEST(TextHelpers, GetKludgeLineEndsAndTextEnd) {
  EXPECT_EQ(GetKludge("\x01MSGID 2:123/1 x  \r", "MSGID", ""), "2:123/1 x");
  EXPECT_EQ(GetKludge("Body\r\n\x01PID: Harbinet 1.0", "PID", ""), "Harbinet 1.0");
  EXPECT_EQ(GetKludge("Body\r\x01PID:\tx\ty\t", "PID", ""), "x\ty");
  const std::string withZero = "Body\r"s + '\0' + "\x01PID: hidden\r";
  EXPECT_EQ(GetKludge(withZero, "PID", "none"), "none") << "the text ends at its zero";
  EXPECT_EQ(GetKludge("\x01PID: a\nb\r", "PID", ""), "a\nb") << "a lone LF does not end a line";
}

// The last origin line is taken, and it must end with a CR. A missing CR, or a zero before it,
// gives an empty result.
TEST(TextHelpers, GetOriginLineTakesLastOrigin) {
  EXPECT_EQ(GetOriginLine("Hi\r * Origin: quoted (1:1/1)\r--- \r * Origin: Home (2:2/2)\rSEEN-BY: 2/2\r"),
            " * Origin: Home (2:2/2)");
  EXPECT_EQ(GetOriginLine("Hi\r * Origin: no line end"), "");
  EXPECT_EQ(GetOriginLine("Hi\r * Origin: cut"s + '\0' + "\r"), "");
  EXPECT_EQ(GetOriginLine("no origin\r"), "");
}

}  // namespace
