/*
 * Tests StripSubject, which removes leading reply prefixes and counts them. Re: counts one and
 * Re^n: counts n, ignoring case and blanks. A malformed prefix stops the stripping.
 */
#include "msgbase/view/SubjectStrip.h"

#include <gtest/gtest.h>

TEST(SubjectStripTest, PrefixesAreCountedAndRemoved) {
  struct Case {
    std::string Subject, Rest;
    int Count;
  } cases[] = {
      {"Re^2: Re: Test", "Test", 3},
      {"re:test", "test", 1},
      {"  RE:  Re^10:   Hallo Welt  ", "Hallo Welt", 11},
      {"Re^: x", "Re^: x", 0},
      {"Re: Re^x: y", "Re^x: y", 1},
      {"Reply", "Reply", 0},
      {"Re", "Re", 0},
      {"", "", 0},
      {"Re:", "", 1},
  };
  for (const auto& c : cases) {
    auto s = StripSubject<char>(c.Subject);
    EXPECT_EQ(s.Rest, c.Rest) << c.Subject;
    EXPECT_EQ(s.Count, c.Count) << c.Subject;
  }
}

TEST(SubjectStripTest, HugeCountsAreClamped) {
  // The first count is too large for any integer type, so the total must end at MaxReplyCount and
  // not wrap.
  auto s = StripSubject<char>("Re^99999999999999999999: Re^9999: Re: x");
  EXPECT_EQ(s.Rest, "x");
  EXPECT_EQ(s.Count, MaxReplyCount);
  auto wide = StripSubject<char16_t>(u"RE^3: Grüße");
  EXPECT_EQ(wide.Rest, u"Grüße");
  EXPECT_EQ(wide.Count, 3);
}
