// The inbound's lock: taken when free, waited for while another holds it,
// and given up when the waiter is asked to stop.
#include "tosser/InboundLock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {
TEST(InboundLock, WaitsForTheHolderAndGivesUpOnAStopRequest) {
  std::unique_lock held(InboundMutex());
  std::stop_source stop;
  auto waiter = std::async(std::launch::async, [&] { return LockInbound(stop.get_token()).owns_lock(); });
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  stop.request_stop();
  EXPECT_FALSE(waiter.get());

  auto taker = std::async(std::launch::async, [] { return LockInbound({}).owns_lock(); });
  EXPECT_EQ(taker.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  held.unlock();
  EXPECT_TRUE(taker.get());
  EXPECT_TRUE(LockInbound({}).owns_lock());
}
}  // namespace
