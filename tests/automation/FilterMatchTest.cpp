/*
 * Checks FilterMatches against one table of criteria, and ChangedFlags on two sets of bits. Each
 * case pairs a filter with a sample mail built by MakeMail, always matched against an area named
 * NETMAIL of netmail type, which the area cases depend on. Small builders set only the criterion a
 * case needs.
 */
#include <gtest/gtest.h>

#include "automation/Filter.h"
#include "automation/MailSample.h"
#include "msgbase/storage/AreaType.h"

using namespace automationtest;

namespace {

struct TMatchCase {
  const char* Title;
  TFilter Filter;
  TSample Mail;
  bool Matches;
};

// Builds a filter on the sender alone; whole asks for the full name instead of a part.
TFilter Sender(std::u16string orig, bool whole = false) {
  TFilter f;
  f.ApplyOrig = true;
  f.Orig = std::move(orig);
  f.WholeOrig = whole;
  return f;
}

// Charset defaults to meIBMPC, so only the code page 866 case passes another.
TSample From(std::u16string from, uint8_t charset = meIBMPC) {
  TSample s;
  s.From = std::move(from);
  s.Charset = charset;
  return s;
}

// Takes the filter by value and edits the copy; a plain function pointer means the lambdas cannot
// capture anything.
TFilter With(TFilter f, void (*change)(TFilter&)) {
  change(f);
  return f;
}

std::vector<TMatchCase> Cases() {
  // Cases not built from Sender rely on the default sample: the receiver must contain "point", the
  // text must hold both words "words" and "some" but not the phrase "words some", and the subject
  // must lack "Bye".
  return {
      {"no criterion never matches", TFilter{}, TSample{}, false},
      {"sender part matches inside names", Sender(u"ADMIN"), From(u"Sysadmin"), true},
      {"sender part at the start", Sender(u"ADMIN"), From(u"Administrator"), true},
      {"empty sender never matches", Sender(u""), From(u"Ann"), false},
      {"whole name refuses a longer name", Sender(u"Al", true), From(u"Alice"), false},
      {"whole name matches ignoring case and blanks", Sender(u"al ", true), From(u"AL"), true},
      {"umlaut folds in code page 437", Sender(u"MÜLLER"), From(u"Hans Müller"), true},
      {"umlaut folds in code page 866 text", Sender(u"ИВАН"), From(u"Иван Петров", meCP866), true},
      {"receiver criterion", With(TFilter{}, [](TFilter& f) { f.ApplyDest = true, f.Dest = u"point"; }), TSample{},
       true},
      {"subject criterion misses", With(TFilter{}, [](TFilter& f) { f.ApplySubj = true, f.Subj = u"Bye"; }),
       TSample{}, false},
      {"text words all occur", With(TFilter{}, [](TFilter& f) { f.ApplyText = true, f.Text = u"words some"; }),
       TSample{}, true},
      {"a quoted text phrase must occur whole",
       With(TFilter{}, [](TFilter& f) { f.ApplyText = true, f.Text = u"\"words some\""; }), TSample{}, false},
      {"area name ignores case", With(TFilter{}, [](TFilter& f) { f.ApplyArea = true, f.Area = u"netmail"; }),
       TSample{}, true},
      {"area type differs",
       With(TFilter{}, [](TFilter& f) { f.ApplyType = true, f.Type = AreaType::Echomail; }), TSample{}, false},
      {"every used criterion must hold",
       With(Sender(u"ANN"), [](TFilter& f) { f.ApplySubj = true, f.Subj = u"other"; }), TSample{}, false},
  };
}

}  // namespace

TEST(FilterMatches, TableOfCriteria) {
  for (const TMatchCase& c : Cases()) {
    const auto mail = MakeMail(c.Mail);
    EXPECT_EQ(FilterMatches(c.Filter, *mail, {"NETMAIL", AreaType::Netmail}), c.Matches) << c.Title;
  }
}

// Set bits are applied before clear bits: from 0x0004, setting 0x0020 and clearing 0x0004 gives
// 0x0020, and a bit that is both set and cleared ends up cleared.
TEST(FilterMatches, FlagChangesSetThenClear) {
  EXPECT_EQ(ChangedFlags(0x0004, 0x0020, 0x0004), 0x0020);
  EXPECT_EQ(ChangedFlags(0x0000, 0x0040, 0x0040), 0x0000);
}
