// Find and replace in a message text: case, whole words, positions, and
// replace-all in one pass.
#include <gtest/gtest.h>

#include "core/TextHelpers.h"
#include "msgbase/view/TextFind.h"

TEST(TextFind, FindsTheNextMatchUnderTheOptions) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    size_t from;
    bool matchCase, wholeWords;
    size_t expected;
  } cases[] = {
      {u"Hallo Welt, hallo Fido", u"hallo", 0, false, false, 0},
      {u"Hallo Welt, hallo Fido", u"hallo", 1, false, false, 12},
      {u"Hallo Welt, hallo Fido", u"hallo", 0, true, false, 12},
      {u"Hallo Welt, hallo Fido", u"hallo", 13, false, false, NoMatch},
      {u"ÜBER über", u"über", 0, false, false, 0},
      {u"ЖУРНАЛ", u"журнал", 0, false, false, 0},
      {u"ЖУРНАЛ", u"журнал", 0, true, false, NoMatch},
      // Whole words: the neighbours must be a start, an end or a code of 32 or less.
      {u"Fidonet Fido", u"fido", 0, false, true, 8},
      {u"Fido,net", u"fido", 0, false, true, NoMatch},
      {u"line\r\nFido\r\n", u"fido", 0, false, true, 6},
      {u"xFido", u"Fido", 0, true, true, NoMatch},
      {u"", u"x", 0, false, false, NoMatch},
      {u"text", u"", 0, false, false, NoMatch},
      {u"text", u"text", 5, false, false, NoMatch},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindText(c.text, c.pattern, c.from, {c.matchCase, c.wholeWords}), c.expected)
        << Utf16ToUtf8(c.pattern) << " in " << Utf16ToUtf8(c.text) << " from " << c.from;
  EXPECT_TRUE(IsMatch(u"HALLO", u"hallo", {}));
  EXPECT_FALSE(IsMatch(u"HALLO", u"hallo", {true, false}));
  EXPECT_FALSE(IsMatch(u"hall", u"hallo", {}));
}

TEST(TextFind, ReplaceAllIsOnePassWithACount) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    const char16_t* replacement;
    bool matchCase, wholeWords;
    const char16_t* expected;
    size_t count;
  } cases[] = {
      {u"a b a b a", u"a", u"x", false, false, u"x b x b x", 3},
      // A replacement holding the pattern is not replaced again.
      {u"Fido and fido", u"fido", u"FidoNet fido", false, false, u"FidoNet fido and FidoNet fido", 2},
      {u"aaa", u"a", u"aa", false, false, u"aaaaaa", 3},
      // Matches do not overlap: after one, the search goes on behind it.
      {u"aaaa", u"aa", u"b", false, false, u"bb", 2},
      {u"Hallo hallo", u"hallo", u"Moin", true, false, u"Hallo Moin", 1},
      {u"fido fidonet fido", u"fido", u"X", false, true, u"X fidonet X", 2},
      {u"nothing", u"zzz", u"y", false, false, u"nothing", 0},
      {u"nothing", u"", u"y", false, false, u"nothing", 0},
      {u"ab", u"ab", u"", false, false, u"", 1},
  };
  for (const Case& c : cases) {
    const TReplaced replaced = ReplaceAll(c.text, c.pattern, c.replacement, {c.matchCase, c.wholeWords});
    EXPECT_EQ(Utf16ToUtf8(replaced.Text), Utf16ToUtf8(c.expected)) << Utf16ToUtf8(c.text);
    EXPECT_EQ(replaced.Count, c.count) << Utf16ToUtf8(c.text);
  }
}
