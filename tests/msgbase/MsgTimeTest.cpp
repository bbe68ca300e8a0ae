/*
 * Checks conversion between calendar fields and unsigned 32-bit Unix seconds, minute arithmetic
 * across dates, local time under TZ, TZUTC text both ways, and the message serial counter. The
 * serial tests call InitSerial with a clock start, then create a TSerialFile, then take serials
 * with NextSerial; a TSerialFile in scope carries the last serial from run to run.
 */
#include "msgbase/model/MsgTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "msgbase/model/MsgSerial.h"

namespace {

TEST(MsgTimeTest, UnixSecondsRoundTripIncludingAfter2038) {
  struct Case {
    TMsgDateTime t;
    // Unsigned 32 bits span 1970-01-01 to 2106-02-07 06:28:15 (0xFFFFFFFF); 0x80000000 in 2038
    // shows no signed overflow.
    uint32_t seconds;
  } cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0u},
      {{1999, 1, 5, 23, 59, 1}, 915580741u},
      {{2038, 1, 19, 3, 14, 8}, 0x80000000u},
      {{2100, 2, 28, 12, 0, 0}, 4107499200u},
      {{2106, 2, 7, 6, 28, 15}, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToUnix(c.t), c.seconds);
    EXPECT_EQ(UnixToDateTime(c.seconds), c.t);
  }
}

TEST(MsgTimeTest, OutOfRangeAndInvalidDatesGiveZero) {
  // One second before or after the range, 29 February of the non-leap 2001, month 13 and
  // all-default fields each give 0, the same value as 1970-01-01 00:00:00.
  EXPECT_EQ(DateTimeToUnix({1969, 12, 31, 23, 59, 59}), 0u);
  EXPECT_EQ(DateTimeToUnix({2106, 2, 7, 6, 28, 16}), 0u);
  EXPECT_EQ(DateTimeToUnix({2001, 2, 29, 0, 0, 0}), 0u);
  EXPECT_EQ(DateTimeToUnix({2000, 13, 1, 0, 0, 0}), 0u);
  EXPECT_EQ(DateTimeToUnix({}), 0u);
}

TEST(MsgTimeTest, AddMinutesCrossesDaysAndYears) {
  // Minus 60 minutes from 00:30 on 1 January 2000 goes back into 1999; plus 120 from 23:00 on 28
  // February 2024 lands on the leap day.
  EXPECT_EQ(AddMinutes({2000, 1, 1, 0, 30, 0}, -60), (TMsgDateTime{1999, 12, 31, 23, 30, 0}));
  EXPECT_EQ(AddMinutes({2024, 2, 28, 23, 0, 0}, 120), (TMsgDateTime{2024, 2, 29, 1, 0, 0}));
}

TEST(MsgTimeTest, LocalAndUtcFollowTheZoneRulesOfTheDate) {
  // TZ is saved and restored at the end so other tests keep their zone; Berlin is one hour ahead
  // of UTC in January and two in July, also for a date after 2038.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(LocalToUtc({2023, 1, 15, 12, 0, 0}), (TMsgDateTime{2023, 1, 15, 11, 0, 0}));
  EXPECT_EQ(LocalToUtc({2023, 7, 15, 12, 0, 0}), (TMsgDateTime{2023, 7, 15, 10, 0, 0}));
  EXPECT_EQ(UtcToLocal({2040, 7, 15, 10, 0, 0}), (TMsgDateTime{2040, 7, 15, 12, 0, 0}));
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(MsgTimeTest, ParsesTzutcValues) {
  struct Case {
    const char* value;
    std::optional<int> minutes;
  } cases[] = {
      {"0100", 60},   {"+0100", 60},  {"-0500", -300},     {"-0030", -30},       {" 0530 ", 330},
      {"0000", 0},    {"100", {}},    {"*0100", {}},       {"01a0", {}},         {"", {}},
      {"--100", {}},  {"+-100", {}},  {"000100", {}},
  };
  // Accepted: an optional sign and four digits, with surrounding spaces; rejected: three or six
  // digits, another sign, a letter, an empty value or two signs.
  for (const Case& c : cases) EXPECT_EQ(ParseTzutc(c.value), c.minutes) << c.value;
}

TEST(MsgTimeTest, WritesTzutcWithItsSign) {
  // Positive offsets are written without a sign; each value below reads back unchanged, e.g. 765
  // as "1245".
  EXPECT_EQ(FormatTzutc(60), "0100");
  EXPECT_EQ(FormatTzutc(-300), "-0500");
  EXPECT_EQ(FormatTzutc(-30), "-0030");
  EXPECT_EQ(FormatTzutc(345), "0545");
  EXPECT_EQ(FormatTzutc(0), "0000");
  for (int m : {-720, -90, -30, 0, 30, 60, 765}) EXPECT_EQ(ParseTzutc(FormatTzutc(m)), m);
}

TEST(MsgSerialTest, TimeStartGrowsAcrossTheYearsEnd) {
  // 2023-12-31 23:59:59 and the second after it.
  EXPECT_LT(TimeSerialStart(1704067199), TimeSerialStart(1704067200));
  EXPECT_EQ(TimeSerialStart(1704067200), 1704067200u);
}

// Runs one after the other on one message base: each starts from its clock
// (`starts`), and the serial file keeps them apart even when the clock does
// not: same second, a clock set back (a new year in a day-based start).
TEST(MsgSerialTest, SerialFileCarriesTheLastSerialFromRunToRun) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / SerialFileName;
  std::set<uint32_t> given;
  int count = 0;
  // Five runs of three serials: three starting at 5000, one at 100 and one at 5002; all 15 must
  // differ, the smallest is the first run's 5000 and the file holds the largest followed by a
  // newline.
  for (uint32_t start : {5000u, 5000u, 5000u, 100u, 5002u}) {
    InitSerial(start);
    TSerialFile kept(file);
    for (int i = 0; i < 3; ++i, ++count) given.insert(NextSerial());
  }
  EXPECT_EQ(given.size(), static_cast<size_t>(count));
  EXPECT_EQ(*given.begin(), 5000u);
  EXPECT_EQ(ReadFileText(file), std::to_string(*given.rbegin()) + "\n");
  // A run whose clock is ahead of the file starts from its clock.
  InitSerial(90000);
  TSerialFile kept(file);
  EXPECT_EQ(NextSerial(), 90000u);
}

// A serial is in the file before anyone gets it: a run killed right after
// taking it (before its message is stored) never lets the next run reuse it.
TEST(MsgSerialTest, SerialIsWrittenBeforeItIsGivenOut) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / SerialFileName;
  InitSerial(700);
  uint32_t taken;
  {
    TSerialFile kept(file);
    taken = NextSerial();
    // The file already says 700 before this scope ends, right after the serial was taken.
    EXPECT_EQ(ReadFileText(file), "700\n");
  }
  InitSerial(700);
  TSerialFile next(file);
  // Same start value, yet the file makes the next run go past the serial already taken.
  EXPECT_GT(NextSerial(), taken);
}

TEST(MsgSerialTest, UnwritableSerialFileGivesNoSerial) {
  TTempDir dir;
  InitSerial(10);
  // The directory does not exist, so the serial cannot be written and NextSerial throws instead of
  // handing one out.
  TSerialFile kept(dir.Path() / "missing" / SerialFileName);
  EXPECT_THROW(NextSerial(), EIoError);
}

TEST(MsgSerialTest, UnreadableSerialFileCountsAsNone) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / SerialFileName;
  // An empty file, a non-number and a value above 32 bits are all ignored, so the run starts from
  // 42.
  for (const char* content : {"", "garbage\n", "99999999999\n"}) {
    WriteFileText(file, content);
    InitSerial(42);
    TSerialFile kept(file);
    EXPECT_EQ(NextSerial(), 42u) << content;
  }
}

TEST(MsgSerialTest, FirstSerialIsTheStartValueAndThenCounts) {
  // No serial file here: after 0xFFFFFFFF the counter wraps to 0.
  InitSerial(0xFFFFFFFEu);
  EXPECT_EQ(NextSerial(), 0xFFFFFFFEu);
  EXPECT_EQ(NextSerial(), 0xFFFFFFFFu);
  EXPECT_EQ(NextSerial(), 0u);
}

TEST(MsgSerialTest, ConcurrentCallersNeverShareASerial) {
  // Four threads take 5000 serials each; the jthreads join at the end of the block, and the 20000
  // serials must be distinct and fill 1000 to 20999 exactly.
  InitSerial(1000);
  constexpr int PerThread = 5000;
  std::vector<std::vector<uint32_t>> taken(4);
  {
    std::vector<std::jthread> threads;
    for (auto& list : taken) {
      threads.emplace_back([&list] {
        for (int i = 0; i < PerThread; ++i) list.push_back(NextSerial());
      });
    }
  }
  std::set<uint32_t> all;
  for (const auto& list : taken) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), 4u * PerThread);
  EXPECT_EQ(*all.begin(), 1000u);
  EXPECT_EQ(*all.rbegin(), 1000u + 4 * PerThread - 1);
}

}  // namespace
