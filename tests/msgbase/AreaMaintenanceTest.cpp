// Maintenance of an area by age and number under its maintenance mask, and
// the run over a list of areas with its lock deadline, stop and compaction.
#include <gtest/gtest.h>

#include <thread>

#include "AreaTestSupport.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/maintain/AreaRun.h"
#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
// A fixed reference time keeps day ages independent of when the test runs; Today is its day number
// and the default day of Maintain.
const TMsgDateTime Noon = {2024, 3, 1, 12, 0, 0};
const int64_t Today = DayNumber(Noon);

// One message to store: its age in days before Noon and the status bits it starts with.
struct TStored {
  int daysAgo;  // arrival; -1: no arrival date
  uint16_t status = 0;
};

// An area holding one message per entry, "M<n>" in order, arrived as given
// (stored in UTC, as the import stores it).
void Fill(TArea& area, const std::vector<TStored>& messages) {
  // Messages are stored first and their records rewritten afterwards, so the test itself sets the
  // arrival date and the HeaderSet and ArrivedUtc bits.
  for (size_t n = 0; n < messages.size(); ++n) area.AddMessage(AreaMail("M" + std::to_string(n), messages[n].status));
  ASSERT_TRUE(area.Flush(false));
  TOpenArea open(area);
  // The new messages are the last messages.size() records, so an area that already held some still
  // gets the right ones: 3 stored and 9 added gives first = 3.
  const int first = area.Count() - static_cast<int>(messages.size());
  for (size_t n = 0; n < messages.size(); ++n) {
    TMailHeader h = area.GetEntry(first + static_cast<int>(n));
    h.Status = static_cast<uint16_t>(messages[n].status | MailStatus::HeaderSet | MailStatus::ArrivedUtc);
    // Arrival is Noon minus daysAgo × 1440 minutes, converted from local time to UTC and stored as
    // Unix time; a negative daysAgo stores 0.
    h.DateArrived =
        messages[n].daysAgo < 0 ? 0 : DateTimeToUnix(LocalToUtc(AddMinutes(Noon, -1440LL * messages[n].daysAgo)));
    area.SetEntry(first + static_cast<int>(n), h);
  }
}

std::vector<std::string> Texts(TArea& area) {
  TOpenArea open(area);
  std::vector<std::string> texts;
  for (int i = 0; i < area.Count(); ++i) texts.emplace_back(area.ReadMessage(i)->Text());
  return texts;
}

void Configure(TArea& area, bool applyAge, int maxAge, bool applyNumber, int maxNumber) {
  TAreaSettings s = area.Settings();
  s.ApplyAge = applyAge;
  s.MaxAge = maxAge;
  s.ApplyNumber = applyNumber;
  s.MaxNumber = maxNumber;
  area.SetSettings(s);
}

// MaintainArea runs under the exclusive lock, and the guard holds it only for the call.
TMaintainResult Maintain(TArea& area, int64_t today = Today) {
  TAreaLockGuard lock(area, true);
  return MaintainArea(area, today);
}

// Texts M<from> up to M<to − 1>; Numbered(5, 25) gives M5 to M24.
std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> texts;
  for (int n = from; n < to; ++n) texts.push_back("M" + std::to_string(n));
  return texts;
}
}  // namespace

TEST(AreaMaintenance, AgeCountsCalendarDaysFromArrivalAndHonoursTheMask) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "echo");
  Configure(area, true, 90, false, 0);
  // Limit 90 days with nine messages of different ages and flags; only the plain, dated ones old
  // enough may go.
  Fill(area, {{91}, {90}, {89}, {91, MailStatus::Unread}, {91, MailStatus::Hold}, {400, MailStatus::ToUser},
              {-1}, {0}, {3650, MailStatus::Own}});
  // Removed are M0 (91 days), M1 (90 days, so an age equal to MaxAge already counts) and M8 (Own,
  // 3650 days); Unread, Hold and ToUser keep M3 to M5, M6 has no date and M7 arrived today.
  const TMaintainResult result = Maintain(area);
  EXPECT_TRUE(result.Opened);
  EXPECT_EQ(result.Removed, 3);
  EXPECT_EQ(Texts(area), (std::vector<std::string>{"M2", "M3", "M4", "M5", "M6", "M7"}));
}

TEST(AreaMaintenance, AgeCountsTheLeapDay) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "echo");
  Configure(area, true, 2, false, 0);
  Fill(area, {{0}});
  // Arrived 28 February 2024 at noon: one day old on 29 February, two on 1 March.
  {
    TOpenArea open(area);
    TMailHeader h = area.GetEntry(0);
    // Clearing ArrivedUtc makes the stored date count as local time, so it is stored as written,
    // without the conversion Fill applies.
    h.Status &= static_cast<uint16_t>(~MailStatus::ArrivedUtc);
    h.DateArrived = DateTimeToUnix({2024, 2, 28, 12, 0, 0});
    area.SetEntry(0, h);
  }
  // Age is counted in calendar days: 29 February is 1 day after the 28th, below MaxAge 2, and 1
  // March is 2 days after, so the message goes.
  EXPECT_EQ(Maintain(area, DayNumber({2024, 2, 29})).Removed, 0);
  EXPECT_EQ(Maintain(area, DayNumber({2024, 3, 1})).Removed, 1);
}

TEST(AreaMaintenance, NumberRemovesTheOldestTheMaskAllows) {
  struct Case {
    std::vector<uint16_t> oldestStatus;  // of the first messages; the rest are plain
    std::vector<std::string> expected;
  };
  // 25 messages against MaxNumber 20: the five oldest, M0 to M4, go when the mask allows them.
  std::vector<std::string> allButFive = Numbered(5, 25);
  // With M0 to M2 Unread the mask keeps them, so removal moves on to M3 to M7 to still remove
  // five, leaving M0 to M2 and M8 to M24.
  std::vector<std::string> unreadKept = Numbered(0, 3);
  for (const std::string& t : Numbered(8, 25)) unreadKept.push_back(t);
  const Case cases[] = {
      {{}, allButFive},
      {{MailStatus::Unread, MailStatus::Unread, MailStatus::Unread}, unreadKept},
  };
  for (const Case& c : cases) {
    TTempDir dir;
    TArea area("ECHO", dir.Path() / "echo");
    Configure(area, false, 0, true, 20);
    // Every message arrived a day ago and ApplyAge is off, so only the number limit acts.
    std::vector<TStored> messages(25, TStored{1});
    for (size_t i = 0; i < c.oldestStatus.size(); ++i) messages[i].status = c.oldestStatus[i];
    Fill(area, messages);
    EXPECT_EQ(Maintain(area).Removed, 5);
    EXPECT_EQ(Texts(area), c.expected);
  }
}

TEST(AreaMaintenance, NothingGoesWithBothLimitsOff) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "echo");
  // Limits of 1 are set but both switches are off, so even three 500-day-old messages all stay.
  Configure(area, false, 1, false, 1);
  Fill(area, {{500}, {500}, {500}});
  EXPECT_EQ(Maintain(area).Removed, 0);
  EXPECT_EQ(Texts(area).size(), 3u);
}

TEST(AreaMaintenance, AStoredMaskDecides) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "echo");
  Configure(area, true, 10, false, 0);
  TSearchRequest onlyUnread = MaintenanceMaskRequest();
  // The mask now selects messages with Unread set, so of two 20-day-old messages the unread M1
  // goes and the plain M0 stays, the reverse of the default mask.
  onlyUnread.FlagMask = onlyUnread.FlagValues = MailStatus::Unread;
  TAreaSettings s = area.Settings();
  // Maintenance reads the mask from the key stored in the area settings, so the request must be
  // turned into that key and saved.
  s.Masks.MaintenanceMask = StoredKeyFromRequest(s.Masks.MaintenanceMask, onlyUnread);
  area.SetSettings(s);
  Fill(area, {{20}, {20, MailStatus::Unread}});
  EXPECT_EQ(Maintain(area).Removed, 1);
  EXPECT_EQ(Texts(area), (std::vector<std::string>{"M0"}));
}

class AreaRun : public ::testing::Test {
protected:
  // Every made area except a separator gets three messages a day old and MaxNumber 1, so
  // maintaining it removes two.
  TArea* Make(const std::string& name, uint8_t type = AreaType::Echomail, bool maintain = true) {
    auto& area = areas_.emplace_back(std::make_unique<TArea>(name, dir_.Path() / name));
    TAreaSettings s = area->Settings();
    s.Type = type;
    s.Maintain = maintain;
    s.ApplyNumber = true;
    s.MaxNumber = 1;
    s.ApplyAge = false;
    area->SetSettings(s);
    // Separators stay empty.
    if (type != AreaType::Separator) Fill(*area, {{1}, {1}, {1}});
    return area.get();
  }

  // Collects every reported step in order and checks how the run ended, which is Finished unless
  // the caller expects otherwise.
  std::vector<TAreaStep> Run(std::vector<TArea*> list, TAreaRunWork work, std::stop_token stop = {},
                             TAreaRunEnd expected = TAreaRunEnd::Finished) {
    std::vector<TAreaStep> steps;
    EXPECT_EQ(RunOverAreas(list, work, stop, [&](const TAreaStep& step) { steps.push_back(step); }), expected);
    return steps;
  }

  TTempDir dir_;
  std::vector<std::unique_ptr<TArea>> areas_;
};

// The kinds of the steps of one area, in order.
std::vector<TAreaStepKind> KindsOf(const std::vector<TAreaStep>& steps, const TArea* area) {
  std::vector<TAreaStepKind> kinds;
  for (const TAreaStep& step : steps)
    if (step.Area == area) kinds.push_back(step.Kind);
  return kinds;
}

using K = TAreaStepKind;

TEST_F(AreaRun, SkipsSeparatorsAndAreasWithoutMaintenanceButReportsThem) {
  TArea* sep = Make("!SEP!", AreaType::Separator);
  TArea* off = Make("OFF", AreaType::Echomail, false);
  TArea* on = Make("ON");
  // With OnlyMaintained left at its default, the OFF area is reported as skipped, like the
  // separator.
  const auto steps = Run({sep, off, on}, {.Maintain = true});
  EXPECT_EQ(KindsOf(steps, sep), std::vector<K>{K::Skipped});
  EXPECT_EQ(KindsOf(steps, off), std::vector<K>{K::Skipped});
  EXPECT_EQ(KindsOf(steps, on), (std::vector<K>{K::Locking, K::Working, K::Done}));
  // Position 2 is ON's index in the list; Removed 2 is three messages cut down to MaxNumber 1.
  EXPECT_EQ(steps.back().Removed, 2);
  EXPECT_EQ(steps.back().Position, 2);
  EXPECT_EQ(Texts(*off).size(), 3u);
  // Chosen areas are maintained whatever their switch says.
  const auto chosen = Run({off}, {.Maintain = true, .OnlyMaintained = false});
  EXPECT_EQ(chosen.back().Removed, 2);
}

TEST_F(AreaRun, ABusyAreaIsSkippedAtTheDeadlineAndTheRunGoesOn) {
  TArea* busy = Make("BUSY");
  TArea* free = Make("FREE");
  ASSERT_TRUE(busy->TryLock(true));
  // The test holds BUSY exclusively, so the run waits at most 50 ms for it, reports Busy and moves
  // on to FREE.
  const auto steps = Run({busy, free}, {.Maintain = true, .LockDeadline = std::chrono::milliseconds(50)});
  busy->Unlock();
  EXPECT_EQ(KindsOf(steps, busy), (std::vector<K>{K::Locking, K::Busy}));
  EXPECT_EQ(KindsOf(steps, free), (std::vector<K>{K::Locking, K::Working, K::Done}));
  EXPECT_EQ(Texts(*busy).size(), 3u);
  // The run leaves no lock on the area it gave up on.
  EXPECT_FALSE(busy->Lock().IsLocked());
}

TEST_F(AreaRun, AStopEndsTheWaitAndTheRun) {
  TArea* busy = Make("BUSY");
  TArea* next = Make("NEXT");
  ASSERT_TRUE(busy->TryLock(true));
  std::stop_source stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  // No LockDeadline is set, so only the stop after 50 ms ends the wait on BUSY; the run ends
  // Stopped without reaching NEXT, well inside the 30-second bound.
  const auto steps = Run({busy, next}, {.Maintain = true}, stop.get_token(), TAreaRunEnd::Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  busy->Unlock();
  EXPECT_EQ(KindsOf(steps, busy), std::vector<K>{K::Locking});
  EXPECT_TRUE(KindsOf(steps, next).empty());
}

TEST_F(AreaRun, CompactionGivesTheSpaceBackAndSurvivesAMissingBodyFile) {
  TArea* gone = Make("GONE");
  // GONE loses its body file while its index still refers to blocks in it.
  std::filesystem::remove(gone->FilePath(".PackedBody"));
  TArea* area = Make("ECHO");
  // An area that never stored a message has no files; there is nothing to compact.
  TArea* fresh = areas_.emplace_back(std::make_unique<TArea>("FRESH", dir_.Path() / "FRESH")).get();
  const auto steps = Run({fresh, gone, area}, {.Maintain = true, .OnlyMaintained = true, .Compact = true});
  // FRESH ends Done even though it has no files.
  EXPECT_EQ(KindsOf(steps, fresh).back(), K::Done);
  // A compaction that cannot be done is a failure of that area, not of the run.
  EXPECT_EQ(KindsOf(steps, gone).back(), K::Failed);
  const TAreaStep& last = steps.back();
  EXPECT_EQ(last.Kind, K::Done);
  EXPECT_EQ(last.Removed, 2);
  // The purged blocks are dropped, so the body shrinks.
  EXPECT_LT(last.BytesAfter, last.BytesBefore);
  EXPECT_EQ(Texts(*area), (std::vector<std::string>{"M2"}));
}
