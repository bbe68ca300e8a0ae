// The filters made from the message shown: the reply mark taken from a
// subject, and what the made filters match.
#include <gtest/gtest.h>

#include "automation/FilterFromMessage.h"
#include "automation/MailSample.h"

using namespace automationtest;

namespace {

// WithoutReplyMark removes one mark, and only at the very start. A mark is "Re" in any case,
// optionally ^ with at least one digit, then a required colon, plus the blanks after it. A leading
// blank, a missing colon or digit, or a word such as "Rex" leaves the subject unchanged.
TEST(FilterFromMessage, OneLeadingReplyMarkAndItsBlanksAreTaken) {
  const struct {
    std::u16string Subject, Stripped;
  } cases[] = {
      {u"Re: Hallo", u"Hallo"},
      {u"RE:   Hallo", u"Hallo"},
      {u"re:Hallo", u"Hallo"},
      {u"Re^2: Hallo", u"Hallo"},
      {u"rE^15:  Hallo", u"Hallo"},
      {u"Re: Re: Hallo", u"Re: Hallo"},  // one mark only
      {u"Re^: Hallo", u"Re^: Hallo"},    // no digits
      {u"Re^2 Hallo", u"Re^2 Hallo"},    // no colon
      {u"Rex: Hallo", u"Rex: Hallo"},
      {u"Hallo Re: du", u"Hallo Re: du"},
      {u" Re: Hallo", u" Re: Hallo"},
      {u"Re:", u""},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutReplyMark(c.Subject), c.Stripped) << std::string(c.Subject.begin(), c.Subject.end());
}

// The sender filter needs the whole name, so Al does not catch Alice. The subject filter finds
// "Kaufen" inside "Re: Jetzt kaufen!" whatever the case. Both filters match only in the area they
// were made for.
TEST(FilterFromMessage, TheMadeFiltersMatchInTheirAreaOnlyAndTheSenderByWholeName) {
  const TFilter sender = SenderKillFilter(u"LÖSCHEN: Al in NETMAIL", u"Al", u"NETMAIL");
  const TFilter subject = SubjectKillFilter(u"LÖSCHEN: Kaufen", u"Kaufen", u"NETMAIL");
  EXPECT_TRUE(sender.DoKill && subject.DoKill);
  const TFilterTarget netmail{"NETMAIL", 3}, other{"FIDO.GER", 0};
  TSample al;
  al.From = u"Al";
  TSample alice;
  alice.From = u"Alice";
  TSample offer;
  offer.Subject = u"Re: Jetzt kaufen!";
  EXPECT_TRUE(FilterMatches(sender, *MakeMail(al), netmail));
  EXPECT_FALSE(FilterMatches(sender, *MakeMail(al), other));
  EXPECT_FALSE(FilterMatches(sender, *MakeMail(alice), netmail));
  EXPECT_TRUE(FilterMatches(subject, *MakeMail(offer), netmail));
  EXPECT_FALSE(FilterMatches(subject, *MakeMail(offer), other));
  EXPECT_FALSE(FilterMatches(subject, *MakeMail(al), netmail));
}

}  // namespace
