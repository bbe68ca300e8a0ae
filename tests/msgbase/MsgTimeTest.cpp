#include "msgbase/model/MsgTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "msgbase/model/MsgSerial.h"

namespace {

TEST(MsgTimeTest, UnixSecondsRoundTripIncludingAfter2038) {
  struct Case {
    TMsgDateTime t;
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
  EXPECT_EQ(DateTimeToUnix({1969, 12, 31, 23, 59, 59}), 0u);
  EXPECT_EQ(DateTimeToUnix({2106, 2, 7, 6, 28, 16}), 0u);
  EXPECT_EQ(DateTimeToUnix({2001, 2, 29, 0, 0, 0}), 0u);
  EXPECT_EQ(DateTimeToUnix({2000, 13, 1, 0, 0, 0}), 0u);
  EXPECT_EQ(DateTimeToUnix({}), 0u);
}

TEST(MsgTimeTest, AddMinutesCrossesDaysAndYears) {
  EXPECT_EQ(AddMinutes({2000, 1, 1, 0, 30, 0}, -60), (TMsgDateTime{1999, 12, 31, 23, 30, 0}));
  EXPECT_EQ(AddMinutes({2024, 2, 28, 23, 0, 0}, 120), (TMsgDateTime{2024, 2, 29, 1, 0, 0}));
}

TEST(MsgTimeTest, LocalAndUtcFollowTheZoneRulesOfTheDate) {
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
  for (const Case& c : cases) EXPECT_EQ(ParseTzutc(c.value), c.minutes) << c.value;
}

TEST(MsgTimeTest, WritesTzutcWithItsSign) {
  EXPECT_EQ(FormatTzutc(60), "0100");
  EXPECT_EQ(FormatTzutc(-300), "-0500");
  EXPECT_EQ(FormatTzutc(-30), "-0030");
  EXPECT_EQ(FormatTzutc(345), "0545");
  EXPECT_EQ(FormatTzutc(0), "0000");
  for (int m : {-720, -90, -30, 0, 30, 60, 765}) EXPECT_EQ(ParseTzutc(FormatTzutc(m)), m);
}

TEST(MsgSerialTest, BaseIsComputedIn64BitsAndReducedModulo32) {
  EXPECT_EQ(SerialBase(1, 1, 0, 0, 0), ((1u * 32 + 1) * 24 * 60 * 60) * 128u);
  uint64_t wide = ((((12ull * 32 + 31) * 24 + 23) * 60 + 59) * 60 + 59) * 128;
  EXPECT_EQ(SerialBase(12, 31, 23, 59, 59), static_cast<uint32_t>(wide));
}

TEST(MsgSerialTest, FirstSerialIsTheStartValueAndThenCounts) {
  InitSerial(0xFFFFFFFEu);
  EXPECT_EQ(NextSerial(), 0xFFFFFFFEu);
  EXPECT_EQ(NextSerial(), 0xFFFFFFFFu);
  EXPECT_EQ(NextSerial(), 0u);
}

TEST(MsgSerialTest, ConcurrentCallersNeverShareASerial) {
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
