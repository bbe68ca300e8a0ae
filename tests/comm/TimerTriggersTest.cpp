#include <gtest/gtest.h>

#include <vector>

#include "comm/QLTypes.h"
#include "comm/TimerTriggers.h"

namespace {

using namespace std::chrono_literals;

const TQLTime Origin = TQLTime{} + 1h;

std::vector<int> AdvanceTo(TQLTimerTriggers& timers, std::chrono::milliseconds at) {
  std::vector<int> fired;
  timers.Advance(Origin + at, [&](int handle) { fired.push_back(handle); });
  return fired;
}

TEST(TimerTriggers, IntervalOneFiresOnEveryTick) {
  TQLTimerTriggers timers(Origin);
  int handle = timers.Add(1);
  EXPECT_EQ(AdvanceTo(timers, 53ms), std::vector<int>{});
  EXPECT_EQ(AdvanceTo(timers, 54ms), std::vector<int>{handle});
  EXPECT_EQ(AdvanceTo(timers, 54ms * 4), (std::vector<int>{handle, handle, handle}));
  EXPECT_TRUE(timers.Fired(handle));
}

// 360 ticks of 54 ms: about every 19.4 s, again and again until stopped.
TEST(TimerTriggers, IntervalOf360FiresEvery19Point44SecondsUntilStopped) {
  TQLTimerTriggers timers(Origin);
  int handle = timers.Add(SecondsToTicks(20) - 4);
  ASSERT_EQ(SecondsToTicks(20), 364u);
  EXPECT_EQ(timers.Deadline(), Origin + 19440ms);
  EXPECT_TRUE(AdvanceTo(timers, 19439ms).empty());
  EXPECT_FALSE(timers.Fired(handle));
  EXPECT_EQ(AdvanceTo(timers, 19440ms).size(), 1u);
  EXPECT_EQ(timers.Deadline(), Origin + 38880ms);
  EXPECT_EQ(AdvanceTo(timers, 38880ms).size(), 1u);
  timers.Stop(handle);
  EXPECT_EQ(timers.Deadline(), std::nullopt);
  EXPECT_TRUE(AdvanceTo(timers, 100s).empty());
  EXPECT_TRUE(timers.Fired(handle)) << "the fired flag stays until a restart";
  timers.Restart(handle);
  EXPECT_FALSE(timers.Fired(handle));
  EXPECT_EQ(timers.Deadline(), Origin + 54ms * (100000 / 54 + 360)) << "counting starts again at the current tick";
}

// Within one tick, triggers fire in handle order; a handler may change
// the table (restart its own trigger, add another).
TEST(TimerTriggers, HandlersMayChangeTheTable) {
  TQLTimerTriggers timers(Origin);
  int slow = timers.Add(3);
  int fast = timers.Add(1);
  std::vector<int> fired;
  int added = 0;
  timers.Advance(Origin + 54ms * 3, [&](int handle) {
    fired.push_back(handle);
    if (handle == slow && !added) added = timers.Add(1);
  });
  EXPECT_EQ(fired, (std::vector<int>{fast, fast, slow, fast, added}));
}

TEST(TimerTriggers, SixteenSlotsAndBadHandles) {
  TQLTimerTriggers timers(Origin);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(timers.Add(10), i);
  try {
    timers.Add(10);
    FAIL() << "a 17th timer was taken";
  } catch (const ETrigger& e) {
    EXPECT_STREQ(e.what(), "No empty timer trigger slot!");
  }
  for (int bad : {0, 17}) {
    EXPECT_THROW(timers.Remove(bad), ETrigger);
    EXPECT_THROW(timers.Restart(bad), ETrigger);
    EXPECT_THROW(timers.Stop(bad), ETrigger);
    EXPECT_THROW(timers.Fired(bad), ETrigger);
  }
  timers.Remove(3);
  try {
    timers.Fired(3);
    FAIL() << "a free slot answered";
  } catch (const ETrigger& e) {
    EXPECT_STREQ(e.what(), "Bad timer trigger handle");
  }
  EXPECT_EQ(timers.Add(10), 3);
}

TEST(TimeFunctions, TransferRateAndDates) {
  EXPECT_EQ(TransferRate(Origin, Origin, 1000, 0), 0);
  EXPECT_EQ(TransferRate(Origin, Origin - 1s, 1000, 0), 0);
  EXPECT_EQ(TransferRate(Origin, Origin + 2s, 5000, 1000), 2000);
  EXPECT_EQ(TransferRate(Origin, Origin + 3ms, int64_t{1} << 40, 0), (int64_t{1} << 40) * 1000 / 3);
  using namespace std::chrono;
  TQLDateTime date = local_days{2024y / 2 / 29} + 13h + 14min + 15s;
  EXPECT_EQ(DateTimeToUnix(date), 1709212455);
  EXPECT_EQ(UnixToDateTime(1709212455), date);
  EXPECT_EQ(DateTimeToUnix(local_days{1970y / 1 / 1}), 0);
}

}  // namespace
