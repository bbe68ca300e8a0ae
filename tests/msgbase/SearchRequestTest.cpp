// Search requests: the text and date criteria, the index-only and the full
// test, the two area masks and the schemes of the editing window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/TextHelpers.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"
#include "msgbase/search/SearchRequest.h"

namespace {
// Fixed "today" at noon on 1 March 2024, a leap year. Every date case counts days from it, so the
// results never depend on the day the tests run.
const int64_t Today = DayNumber({2024, 3, 1, 12, 0, 0});

// The hour defaults to 12. The range ends in the date cases pass 0 to get midnight.
uint32_t Seconds(int year, int month, int day, int hour = 12) { return DateTimeToUnix({year, month, day, hour, 0, 0}); }

// Builds an index header with fixed names and subject; only the status and arrival time vary.
// DateWritten equals DateArrived, so either date criterion sees the same day.
TMailHeader Record(uint16_t status = 0, uint32_t arrived = Seconds(2024, 3, 1)) {
  TMailHeader h;
  h.Status = status;
  h.FromName.Assign("Ann Example");
  h.ToName.Assign("Bob Sample");
  h.Subject.Assign("Nodelist update for zone two");
  h.DateWritten = arrived;
  h.DateArrived = arrived;
  return h;
}

// Sets TZ for the life of the object.
class TTimeZone {
public:
  // Keeps the previous TZ, if one is set, before setting the new one. tzset makes the C library
  // reread TZ, so local-time conversion uses the new zone at once.
  explicit TTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Unsets TZ if none was saved, otherwise puts the old value back. The second tzset makes later
  // tests convert with the original zone again.
  ~TTimeZone() {
    if (old_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", old_.c_str(), 1);
    ::tzset();
  }

private:
  std::string old_;
};
}  // namespace

// A default request is inactive, and its index test passes every header, including one with status
// 0 and arrival time 0. Its full test still finds no message.
TEST(SearchRequest, DefaultsFilterNothingAndFindNothing) {
  TSearchRequest request;
  EXPECT_FALSE(request.IsActive());
  EXPECT_TRUE(request.MatchesEntry(Record(MailStatus::Unread | MailStatus::Hold), Today));
  EXPECT_TRUE(request.MatchesEntry(Record(0, 0), Today));
  EXPECT_FALSE(request.MatchesMessage(MailWithText("anything"), Today));
}

// Every word of a pattern must occur, in any order. Text in double or single quotes must occur as
// one phrase, and an unclosed quote runs to the end, spaces included. A blank pattern matches
// anything. Without substring, the whole field must equal the pattern, ignoring case unless
// caseSensitive; case folding covers ü/Ü.
TEST(SearchRequest, TextCriterion) {
  struct Case {
    const char16_t* pattern;
    const char16_t* field;
    bool caseSensitive, substring, expected;
  } cases[] = {
      {u"zone nodelist", u"Nodelist update for zone two", false, true, true},
      {u"zone fido", u"Nodelist update for zone two", false, true, false},
      {u"\"for zone\"", u"Nodelist update for zone two", false, true, true},
      {u"\"zone for\"", u"Nodelist update for zone two", false, true, false},
      {u"'update for' two", u"Nodelist update for zone two", false, true, true},
      {u"'update  for", u"Nodelist update for zone two", false, true, false},  // unclosed: runs to the end
      {u"\"update for", u"Nodelist update for zone two", false, true, true},
      {u"", u"anything", false, true, true},
      {u"  \t ", u"anything", false, true, true},
      {u"NODELIST", u"Nodelist update", true, true, false},
      {u"Nodelist", u"Nodelist update", true, true, true},
      {u"müller", u"Hans MÜLLER", false, true, true},
      {u"Hans Müller", u"HANS MÜLLER", false, false, true},
      {u"Hans", u"Hans Müller", false, false, false},
      {u"Hans Müller", u"HANS MÜLLER", true, false, false},
  };
  for (const Case& c : cases) {
    TSearchString s{c.caseSensitive, c.pattern, c.substring};
    EXPECT_EQ(MatchText(s, c.field), c.expected) << Utf16ToUtf8(c.pattern) << " in " << Utf16ToUtf8(c.field);
  }
}

// Recent with limit N accepts days after Today − N. Limit 1 takes Today but not Today − 1, limit 7
// takes Today − 6 but not Today − 7, and limit 0 takes only days after Today. Between includes
// both end days. An unknown mode, 9, matches like Any.
TEST(SearchRequest, DateCriterion) {
  struct Case {
    TDateSearch criterion;
    int64_t day;
    bool expected;
  } cases[] = {
      {{DateMode::Any, 0, 0, 0}, 0, true},
      {{DateMode::Recent, 1, 0, 0}, Today, true},
      {{DateMode::Recent, 1, 0, 0}, Today - 1, false},
      {{DateMode::Recent, 0, 0, 0}, Today, false},
      {{DateMode::Recent, 0, 0, 0}, Today + 1, true},
      {{DateMode::Recent, 7, 0, 0}, Today - 6, true},
      {{DateMode::Recent, 7, 0, 0}, Today - 7, false},
      // 28 February and 1 March of a leap year are two days apart.
      {{DateMode::Recent, 2, 0, 0}, DayNumber({2024, 2, 28}), false},
      {{DateMode::Between, 0, Seconds(2024, 2, 1, 0), Seconds(2024, 2, 29, 0)}, DayNumber({2024, 2, 29}), true},
      {{DateMode::Between, 0, Seconds(2024, 2, 1, 0), Seconds(2024, 2, 29, 0)}, DayNumber({2024, 3, 1}), false},
      {{DateMode::Between, 0, Seconds(2024, 2, 1, 0), Seconds(2024, 2, 29, 0)}, DayNumber({2024, 1, 31}), false},
      // A range without an end (stored 0) has no upper bound, without a start no lower one.
      {{DateMode::Between, 0, Seconds(2024, 2, 1, 0), 0}, DayNumber({2030, 5, 5}), true},
      {{DateMode::Between, 0, Seconds(2024, 2, 1, 0), 0}, DayNumber({2024, 1, 31}), false},
      {{DateMode::Between, 0, 0, Seconds(2024, 2, 1, 0)}, DayNumber({1999, 1, 1}), true},
      // Beyond 2038.
      {{DateMode::Between, 0, Seconds(2040, 1, 1, 0), Seconds(2099, 12, 31, 0)}, DayNumber({2045, 6, 1}), true},
      {{9, 0, 0, 0}, 0, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(MatchDate(cases[i].criterion, cases[i].day, Today), cases[i].expected) << "case " << i;
}

// An arrival time flagged ArrivedUtc is turned into local time before its day is taken, so it
// falls on the 11th and the one-day range matches. The same time without the flag stays on the
// 10th and misses.
TEST(SearchRequest, DayBoundariesAreLocalAfterConvertingUtc) {
  TTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TSearchRequest request;
  request.TossDate = {DateMode::Between, 0, Seconds(2024, 3, 11, 0), Seconds(2024, 3, 11, 0)};
  // 23:30 UTC on the 10th is 00:30 on the 11th in local time.
  TMailHeader utc = Record(MailStatus::ArrivedUtc, DateTimeToUnix({2024, 3, 10, 23, 30, 0}));
  EXPECT_TRUE(request.MatchesEntry(utc, Today));
  TMailHeader local = Record(0, DateTimeToUnix({2024, 3, 10, 23, 30, 0}));
  EXPECT_FALSE(request.MatchesEntry(local, Today));
}

// All criteria must hold at once. The sender filter reads Origin and the receiver filter reads
// Destination. FlagMask selects Unread and ToUser and FlagValues wants only Unread set, so a
// record with ToUser fails and one without Unread fails. A record that arrived in February is
// outside the seven-day window and fails too.
TEST(SearchRequest, IndexTestUsesFlagsNamesSubjectAndDates) {
  TSearchRequest request;
  request.FlagMask = MailStatus::Unread | MailStatus::ToUser;
  request.FlagValues = MailStatus::Unread;
  request.ApplySender = true;
  request.Origin.Text = u"ann";
  request.ApplySubject = true;
  request.Subject.Text = u"zone";
  request.CreationDate = {DateMode::Recent, 7, 0, 0};
  EXPECT_TRUE(request.IsActive());
  EXPECT_TRUE(request.MatchesEntry(Record(MailStatus::Unread), Today));
  EXPECT_FALSE(request.MatchesEntry(Record(MailStatus::Unread | MailStatus::ToUser), Today));
  EXPECT_FALSE(request.MatchesEntry(Record(0), Today));
  EXPECT_FALSE(request.MatchesEntry(Record(MailStatus::Unread, Seconds(2024, 2, 1)), Today));
  request.ApplyReceiver = true;
  request.Destination.Text = u"Carl";
  // No receiver contains "Carl", so one more failing criterion rejects a record that passed
  // before.
  EXPECT_FALSE(request.MatchesEntry(Record(MailStatus::Unread), Today));
  // The text criterion is never looked at here.
  request.ApplyReceiver = false;
  request.ApplyText = true;
  request.Text.Text = u"not in any index";
  EXPECT_TRUE(request.MatchesEntry(Record(MailStatus::Unread), Today));
}

// MatchesMessage reads the body: "NODELIST out" matches regardless of case, while "pointlist" does
// not. Arrival on 28 February is two days before Today. Recent 3 accepts it, since 28 February is
// after 27 February. Recent 2 rejects it, since 28 February is not after 28 February.
TEST(SearchRequest, FullTestReadsTheTextAndAppliesTheDates) {
  TMail mail = MailWithText("The new nodelist is out.\r");
  mail.Header.DateArrived = Seconds(2024, 2, 28);
  TSearchRequest request;
  request.ApplyText = true;
  request.Text.Text = u"NODELIST out";
  EXPECT_TRUE(request.MatchesMessage(mail, Today));
  request.Text.Text = u"pointlist";
  EXPECT_FALSE(request.MatchesMessage(mail, Today));

  // A request on dates alone finds the messages of those dates.
  TSearchRequest dates;
  dates.TossDate = {DateMode::Recent, 3, 0, 0};
  EXPECT_TRUE(dates.MatchesMessage(mail, Today));
  dates.TossDate.Limit = 2;
  EXPECT_FALSE(dates.MatchesMessage(mail, Today));
}

// The display mask shows no text and filters nothing. The maintenance mask shows only flags and
// passes a record with just Own and Imported. Each of the five listed statuses, set alone, makes
// it reject the record.
TEST(SearchRequest, AreaMasks) {
  EXPECT_FALSE(DisplayMaskRequest().ShowText);
  EXPECT_FALSE(DisplayMaskRequest().IsActive());
  const TSearchRequest mask = MaintenanceMaskRequest();
  EXPECT_EQ(mask.FlagMask, 0xD6u);
  EXPECT_TRUE(mask.ShowFlags);
  EXPECT_FALSE(mask.ShowSender || mask.ShowReceiver || mask.ShowSubject || mask.ShowText);
  EXPECT_TRUE(mask.MatchesEntry(Record(MailStatus::Own | MailStatus::Imported), Today));
  for (uint16_t kept : {MailStatus::Unread, MailStatus::Hold, MailStatus::ToUser, MailStatus::Unsent, MailStatus::Sent})
    EXPECT_FALSE(mask.MatchesEntry(Record(kept), Today)) << kept;
}

// Every scheme clears ApplySubject and the creation date, takes FlagMask from its table entry, and
// sets the toss date to Recent when the entry has Days. MatchingScheme then reports that same
// index.
TEST(SearchRequest, SchemesSetTheRequestAndAreRecognised) {
  for (size_t i = 0; i < SearchSchemeCount; ++i) {
    TSearchRequest request;
    request.ApplySubject = true;
    request.CreationDate.Mode = DateMode::Recent;
    request.TossDate = {DateMode::Between, 0, 1, 2};
    ApplyScheme(request, i);
    EXPECT_FALSE(request.ApplySubject);
    EXPECT_EQ(request.CreationDate.Mode, DateMode::Any);
    EXPECT_EQ(request.FlagMask, SearchSchemes[i].Mask);
    EXPECT_EQ(request.TossDate.Mode, SearchSchemes[i].Days ? DateMode::Recent : DateMode::Any);
    EXPECT_EQ(MatchingScheme(request), static_cast<int>(i));
  }
  TSearchRequest request;
  // A change to the day limit, a sender filter, or an extra flag bit each make MatchingScheme
  // report -1. So any field the schemes set must agree for a request to count as a scheme.
  ApplyScheme(request, 9);
  request.TossDate.Limit = 10;
  EXPECT_EQ(MatchingScheme(request), -1);
  ApplyScheme(request, 1);
  request.ApplySender = true;
  EXPECT_EQ(MatchingScheme(request), -1);
  ApplyScheme(request, 1);
  request.FlagMask |= MailStatus::Hold;
  EXPECT_EQ(MatchingScheme(request), -1);
}
