// The answering side's gate for callers that logged in: caps in all and
// per address, a slot being freed waited for a moment, and the bar after
// a refused login that doubles up to its limit and ends with a login.
#include <gtest/gtest.h>

#include <thread>

#include "app/CallerGate.h"

namespace {
using std::chrono::seconds;
using namespace std::chrono_literals;
}  // namespace

TEST(CallerGate, CallersBeyondEitherCapAreRefusedUnlessASlotIsFreedWithinTheGrace) {
  TCallerGate gate(3, 2);
  ASSERT_TRUE(gate.Enter("10.0.0.1"));
  ASSERT_TRUE(gate.Enter("10.0.0.1"));
  EXPECT_FALSE(gate.Enter("10.0.0.1")) << "a third session from one address";
  ASSERT_TRUE(gate.Enter("10.0.0.2"));
  EXPECT_FALSE(gate.Enter("10.0.0.3")) << "a fourth session in all";
  gate.Leave("10.0.0.1");
  EXPECT_TRUE(gate.Enter("10.0.0.3"));
  // A session that ends while the next caller waits lets it in.
  std::jthread ending([&] {
    std::this_thread::sleep_for(100ms);
    gate.Leave("10.0.0.2");
  });
  EXPECT_TRUE(gate.Enter("10.0.0.4", 30s));
}

TEST(CallerGate, ARefusedLoginBarsTheAddressLongerEachTimeUntilALoginSucceeds) {
  TCallerGate gate(8, 2);
  EXPECT_FALSE(gate.Barred("10.0.0.9"));
  // Each refusal in turn and the bar after it.
  for (const seconds bar : {seconds(2), seconds(4), seconds(8), seconds(16)}) {
    gate.LoginRefused("10.0.0.9");
    EXPECT_EQ(gate.Barred("10.0.0.9"), bar);
  }
  EXPECT_FALSE(gate.Barred("10.0.0.10")) << "another address is not barred";
  ASSERT_TRUE(gate.Enter("10.0.0.9")) << "the gate itself does not refuse a barred address";
  gate.Leave("10.0.0.9");
  EXPECT_FALSE(gate.Barred("10.0.0.9")) << "a login ends the bar";
  gate.LoginRefused("10.0.0.9");
  EXPECT_EQ(gate.Barred("10.0.0.9"), seconds(2)) << "and starts it afresh";
}

TEST(CallerGate, TheBarStopsGrowingAtItsLimit) {
  TCallerGate gate(8, 2);
  for (int i = 0; i < 20; ++i) gate.LoginRefused("10.0.0.9");
  EXPECT_EQ(gate.Barred("10.0.0.9"), TCallerGate::LongestWait);
}
