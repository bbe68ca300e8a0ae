#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintableBytes.h"
#include "comm/DataTriggers.h"
#include "comm/QLTypes.h"

namespace {

// What the handler does when the trigger reaches it.
// TransmitMore: asks for whole chunks at the match and gives them up at
// the third delivery.
enum class THandlerDoes { Nothing, Rearm, TransmitMore };

struct TTriggerCase {
  std::string Pattern;
  std::vector<std::string> Chunks;
  THandlerDoes Does;
  std::vector<std::string> Delivered;  // bytes of each handler call, in order
};

std::ostream& operator<<(std::ostream& out, const TTriggerCase& c) {
  out << PrintableBytes(c.Pattern);
  for (const auto& chunk : c.Chunks) out << " | " << PrintableBytes(chunk);
  return out;
}

class DataTriggerCases : public testing::TestWithParam<TTriggerCase> {};

TEST_P(DataTriggerCases, DeliverWhatFollowsThePattern) {
  const TTriggerCase& c = GetParam();
  TQLDataTriggers triggers;
  int handle = triggers.Add(c.Pattern);
  std::vector<std::string> delivered;
  int calls = 0;
  for (const auto& chunk : c.Chunks) {
    triggers.Scan(chunk, [&](int h, std::string_view bytes, bool& transmitMore) {
      EXPECT_EQ(h, handle);
      delivered.emplace_back(bytes);
      if (c.Does == THandlerDoes::Rearm) triggers.Arm(h);
      if (c.Does == THandlerDoes::TransmitMore) transmitMore = ++calls < 3;
    });
  }
  EXPECT_EQ(delivered, c.Delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DataTriggerCases,
    testing::Values(
        // Split over two chunks: fires once, with the bytes after it.
        TTriggerCase{"**EMSI_REQ", {"login: **EMSI", "_REQA8\r"}, THandlerDoes::Nothing, {"A8\r"}},
        TTriggerCase{"**EMSI_REQ", {"*", "*", "E", "M", "S", "I", "_", "R", "E", "Q"}, THandlerDoes::Nothing, {""}},
        // A broken partial match goes on from what can still begin one.
        TTriggerCase{"**EMSI_REQ", {"***EMSI_REQ"}, THandlerDoes::Nothing, {""}},
        TTriggerCase{"**EMSI_REQ", {"**EMS**EMSI_REQ!"}, THandlerDoes::Nothing, {"!"}},
        TTriggerCase{"aab", {"aa", "ab"}, THandlerDoes::Nothing, {""}},
        TTriggerCase{"**EMSI_REQ", {"**EMSI_RE", "X**EMSI_REQ"}, THandlerDoes::Nothing, {""}},
        // Once per arming; re-armed in the handler it fires again in the same chunk.
        TTriggerCase{"OK", {"OK OK", " OK"}, THandlerDoes::Nothing, {" OK"}},
        TTriggerCase{"OK", {"OK OK", " OK"}, THandlerDoes::Rearm, {" OK", "", ""}},
        // Transmit-more asked in the middle of a chunk: the rest comes twice,
        // once with the match and once as the first whole delivery; then
        // the next chunk whole, until the handler gives it up.
        TTriggerCase{"**EMSI_DAT", {"x**EMSI_DAT0a1b", "2c3d", "ignored"}, THandlerDoes::TransmitMore,
                     {"0a1b", "0a1b", "2c3d"}},
        TTriggerCase{"**EMSI_DAT", {"no match here"}, THandlerDoes::Nothing, {}}),
    [](const testing::TestParamInfo<TTriggerCase>& info) { return "Case" + std::to_string(info.index); });

TEST(DataTriggers, SlotsAreHandedOutLowestFirstUpToSixteen) {
  TQLDataTriggers triggers;
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(triggers.Add("p" + std::to_string(i)), i);
  try {
    triggers.Add("one more");
    FAIL() << "a 17th trigger was taken";
  } catch (const ETrigger& e) {
    EXPECT_STREQ(e.what(), "No empty data trigger slot!");
  }
  triggers.Remove(5);
  EXPECT_EQ(triggers.Add("again"), 5);
}

TEST(DataTriggers, BadHandlesAndPatternsAreRefusedAndChangeNothing) {
  TQLDataTriggers triggers;
  int handle = triggers.Add("OK");
  for (int bad : {0, 17, -1}) {
    EXPECT_THROW(triggers.Remove(bad), ETrigger);
    EXPECT_THROW(triggers.Arm(bad), ETrigger);
    EXPECT_THROW(triggers.Disarm(bad), ETrigger);
  }
  try {
    triggers.Arm(2);
    FAIL() << "a free slot was armed";
  } catch (const ETrigger& e) {
    EXPECT_STREQ(e.what(), "Bad data trigger handle");
  }
  EXPECT_THROW(triggers.Add(""), ETrigger);
  EXPECT_THROW(triggers.Add(std::string(256, 'x')), ETrigger);
  EXPECT_EQ(triggers.Add(std::string(255, 'x')), 2);

  int fired = 0;
  triggers.Scan("OK", [&](int h, std::string_view, bool&) { fired += h == handle; });
  EXPECT_EQ(fired, 1) << "the failed calls left the first trigger as it was";
  triggers.Arm(handle);
  triggers.Disarm(handle);
  triggers.Scan("OK", [&](int, std::string_view, bool&) { ++fired; });
  EXPECT_EQ(fired, 1) << "a disarmed trigger stays quiet";
}

// Re-arming resets a partial match: the bytes before it do not count.
TEST(DataTriggers, ArmingForgetsAPartialMatch) {
  TQLDataTriggers triggers;
  int handle = triggers.Add("ABC");
  int fired = 0;
  auto count = [&](int, std::string_view, bool&) { ++fired; };
  triggers.Scan("AB", count);
  triggers.Arm(handle);
  triggers.Scan("C", count);
  EXPECT_EQ(fired, 0);
  triggers.Scan("ABC", count);
  EXPECT_EQ(fired, 1);
}

}  // namespace
