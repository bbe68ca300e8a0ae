// Packet names: eight hexadecimal digits from a counter that starts at the
// program's start time and goes up by one for every name.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "outbound/PacketName.h"

namespace {

TEST(PacketName, CounterStartsAtTheStartTimeAndCountsUp) {
  std::tm t{};
  t.tm_mon = 1;  // February
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 6;
  EXPECT_EQ(PacketNameCounterStart(t), ((((2u * 32 + 3) * 24 + 4) * 60 + 5) * 60 + 6) * 10);
  const std::string first = NewPacketName();
  const std::string second = NewPacketName();
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(std::stoul(second, nullptr, 16), std::stoul(first, nullptr, 16) + 1);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

}  // namespace
