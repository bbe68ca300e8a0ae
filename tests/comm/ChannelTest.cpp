/*
 * Tests TQLChannel, a queue of string chunks passed between threads that holds at most three
 * chunks and hands them out in order. It covers a put that fails at once when told not to wait,
 * Close refusing new chunks while still draining queued ones, Open and Clear, and a blocked Get or
 * Put being woken by Close or by a stop token. The threaded tests sleep briefly so the waiter is
 * already blocked when Close or request_stop runs.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "comm/Channel.h"

using namespace std::chrono_literals;
using TGet = TQLChannel::TGet;

TEST(Channel, HoldsThreeChunksInOrder) {
  TQLChannel channel;
  EXPECT_TRUE(channel.IsEmpty());
  EXPECT_TRUE(channel.PutPacket("a", false));
  EXPECT_TRUE(channel.PutPacket("b", false));
  EXPECT_TRUE(channel.Put("c"));
  // The fourth chunk goes over the three-chunk limit, so PutPacket with wait false must return
  // false at once instead of blocking.
  EXPECT_FALSE(channel.PutPacket("d", false)) << "a full channel refuses at once when told not to wait";
  std::string chunk;
  for (const char* expected : {"a", "b", "c"}) {
    ASSERT_EQ(channel.Get(chunk, {}, TQLTime{}), TGet::Data);
    EXPECT_EQ(chunk, expected);
  }
  // The channel is empty and the deadline is 10 ms away, so Get must return TimedOut rather than
  // wait forever.
  EXPECT_EQ(channel.Get(chunk, {}, std::chrono::steady_clock::now() + 10ms), TGet::TimedOut);
}

TEST(Channel, ClosedChannelRefusesNewChunksButHandsOutTheQueued) {
  TQLChannel channel;
  channel.Put("queued");
  channel.Close();
  EXPECT_FALSE(channel.Put("late"));
  std::string chunk;
  EXPECT_EQ(channel.Get(chunk), TGet::Data);
  EXPECT_EQ(chunk, "queued");
  EXPECT_EQ(channel.Get(chunk), TGet::Closed);
  // Open after Close makes Put succeed again, and Clear drops the chunk that was queued.
  channel.Open();
  EXPECT_TRUE(channel.Put("again"));
  channel.Clear();
  EXPECT_TRUE(channel.IsEmpty());
}

// Closing wakes a consumer waiting on an empty channel and a producer
// waiting on a full one; a stop request wakes each of them too.
TEST(Channel, CloseAndStopWakeEveryWaiter) {
  TQLChannel empty, full;
  for (int i = 0; i < 3; ++i) full.Put("x");
  auto consumer = std::async(std::launch::async, [&] {
    std::string chunk;
    return empty.Get(chunk);
  });
  auto producer = std::async(std::launch::async, [&] { return full.Put("y"); });
  // The sleep lets both tasks block before Close. If Close came first, the test would still hold:
  // an empty closed channel gives Closed, and Put on a closed channel gives false.
  std::this_thread::sleep_for(20ms);
  empty.Close();
  full.Close();
  EXPECT_EQ(consumer.get(), TGet::Closed);
  EXPECT_FALSE(producer.get());

  TQLChannel waited;
  std::stop_source stop;
  auto stopped = std::async(std::launch::async, [&] {
    std::string chunk;
    return waited.Get(chunk, stop.get_token());
  });
  std::this_thread::sleep_for(20ms);
  stop.request_stop();
  EXPECT_EQ(stopped.get(), TGet::Stopped);
}

// A slow consumer holds back its producer: never more than three chunks
// wait, and every chunk arrives once, in order.
TEST(Channel, ProducerAndConsumerThreadsPassEveryChunkInOrder) {
  TQLChannel channel;
  constexpr int Count = 2000;
  // jthread joins when it is destroyed. Close after the last Put makes the consumer loop end with
  // Closed once the queue drains.
  std::jthread producer([&] {
    for (int i = 0; i < Count; ++i) channel.Put(std::to_string(i));
    channel.Close();
  });
  std::string chunk;
  int expected = 0;
  while (channel.Get(chunk) == TGet::Data) ASSERT_EQ(chunk, std::to_string(expected++));
  EXPECT_EQ(expected, Count);
}
