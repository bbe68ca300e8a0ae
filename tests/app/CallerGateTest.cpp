// The answering side's gate: caps in all and per address, and the wait
// after a refusal that doubles up to its limit and ends with a normal
// session.
#include <gtest/gtest.h>

#include "app/CallerGate.h"

namespace {
using TClock = TCallerGate::TClock;
using std::chrono::seconds;

// How long from now `address` would wait to be served (none: turned away);
// the session is left at once as refused or not.
std::optional<seconds> WaitOf(TCallerGate& gate, const std::string& address, bool refused) {
  const TClock::time_point before = TClock::now();
  const auto from = gate.Enter(address);
  if (!from) return std::nullopt;
  gate.Leave(address, refused);
  return std::chrono::round<seconds>(*from - before);
}
}  // namespace

TEST(CallerGate, CallersBeyondEitherCapAreTurnedAway) {
  TCallerGate gate(3, 2);
  ASSERT_TRUE(gate.Enter("10.0.0.1"));
  ASSERT_TRUE(gate.Enter("10.0.0.1"));
  EXPECT_FALSE(gate.Enter("10.0.0.1")) << "a third session from one address";
  ASSERT_TRUE(gate.Enter("10.0.0.2"));
  EXPECT_FALSE(gate.Enter("10.0.0.3")) << "a fourth session in all";
  gate.Leave("10.0.0.1", false);
  EXPECT_TRUE(gate.Enter("10.0.0.3"));
}

TEST(CallerGate, ARefusedAddressWaitsLongerEachTimeUntilASessionEndsNormally) {
  TCallerGate gate(8, 2);
  // Each session in turn: the wait before it is served, and how it ends.
  const struct {
    seconds Wait;
    bool Refused;
  } sessions[] = {{seconds(0), true}, {seconds(2), true}, {seconds(4), true},
                  {seconds(8), false}, {seconds(0), true}, {seconds(2), false}};
  for (const auto& session : sessions) EXPECT_EQ(WaitOf(gate, "10.0.0.9", session.Refused), session.Wait);
  gate.Enter("10.0.0.9");
  gate.Leave("10.0.0.9", true);
  EXPECT_EQ(WaitOf(gate, "10.0.0.10", false), seconds(0)) << "another address does not wait";
}

TEST(CallerGate, TheWaitStopsGrowingAtItsLimit) {
  TCallerGate gate(8, 2);
  std::optional<seconds> wait;
  for (int i = 0; i < 20; ++i) wait = WaitOf(gate, "10.0.0.9", true);
  EXPECT_EQ(wait, TCallerGate::LongestWait);
}
