/*
 * Exercises the counting reader/writer lock of an area. Shared holds add up and keep writers out,
 * an exclusive hold keeps everyone out, and an Unlock with no holder left throws EAreaLock.
 * Holders are a count rather than threads, so a release on any thread wakes a waiter blocked in
 * LockWait. Timed and stoppable waits return false when their time runs out or a stop is
 * requested. LockWaitSharedAfterWriters differs from a plain shared wait by stepping back while a
 * writer waits.
 */
#include "msgbase/storage/AreaLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(AreaLock, SharedHoldersAddUpAndExcludeWriters) {
  TAreaLock lock;
  EXPECT_TRUE(lock.TryLock(false));
  EXPECT_TRUE(lock.TryLock(false));
  EXPECT_EQ(lock.Holders(), 2);
  // With two shared holders an exclusive try fails, and it still fails after one leaves, because
  // Holders is then 1, not 0.
  EXPECT_FALSE(lock.TryLock(true));
  lock.Unlock();
  EXPECT_FALSE(lock.TryLock(true));
  lock.Unlock();
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(lock.TryLock(true));
  EXPECT_TRUE(lock.IsExclusive());
  EXPECT_FALSE(lock.TryLock(false));
  EXPECT_FALSE(lock.TryLock(true));
  lock.Unlock();
  // Every Unlock must match one successful lock; the unmatched one is reported by the exception.
  EXPECT_THROW(lock.Unlock(), EAreaLock);
}

TEST(AreaLock, LocksOfDifferentAreasAreIndependent) {
  // Each TAreaLock keeps its own count, so exclusive holds on two objects do not block each other.
  TAreaLock a, b;
  EXPECT_TRUE(a.TryLock(true));
  EXPECT_TRUE(b.TryLock(true));
  a.Unlock();
  b.Unlock();
}

TEST(AreaLock, ReleaseOnAnotherThreadWakesTheWaiter) {
  TAreaLock lock;
  ASSERT_TRUE(lock.TryLock(true));
  std::atomic<bool> acquired = false;
  std::jthread waiter([&] {
    lock.LockWait(false);
    acquired = true;
  });
  // The holder is a count, not a thread: another thread releases it.
  std::jthread([&] { lock.Unlock(); }).join();
  waiter.join();
  EXPECT_TRUE(acquired);
  EXPECT_EQ(lock.Holders(), 1);
  lock.Unlock();
}

TEST(AreaLock, WaitEndsOnStopOrTimeout) {
  TAreaLock lock;
  ASSERT_TRUE(lock.TryLock(true));
  // An empty stop_token can never be stopped, so only the 20 ms timeout ends this wait, which
  // returns false while the exclusive hold stays.
  EXPECT_FALSE(lock.LockWait(true, std::stop_token{}, std::chrono::milliseconds(20)));
  std::stop_source stop;
  // No timeout is given, so only request_stop ends this wait; it returns false and takes no hold,
  // which is why one Unlock below empties the lock.
  std::jthread waiter([&] { EXPECT_FALSE(lock.LockWait(false, stop.get_token())); });
  stop.request_stop();
  waiter.join();
  lock.Unlock();
  // Once the lock is free, the timed exclusive wait succeeds at once.
  EXPECT_TRUE(lock.LockWait(true, std::stop_token{}, std::chrono::milliseconds(20)));
  lock.Unlock();
}

TEST(AreaLock, ManyThreadsNeverShareAnExclusiveLock) {
  TAreaLock lock;
  std::atomic<int> inside = 0;
  std::atomic<bool> overlap = false;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // (i + t) % 3 mixes exclusive and shared requests across threads: thread 0 asks
        // exclusively at i = 0, 3, 6…, thread 1 at i = 2, 5, 8….
        bool exclusive = (i + t) % 3 == 0;
        lock.LockWait(exclusive);
        int now = ++inside;
        // An exclusive holder must find itself alone inside; shared holders may overlap each other
        // freely.
        if (exclusive && now != 1) overlap = true;
        --inside;
        lock.Unlock();
      }
    });
  }
  // Clearing the vector joins every jthread, so the checks below see all 4 × 200 = 800 lock/unlock
  // pairs finished.
  threads.clear();
  EXPECT_FALSE(overlap);
  EXPECT_FALSE(lock.IsLocked());
}

TEST(AreaLock, AReaderThatYieldsLetsAWaitingWriterGoFirst) {
  TAreaLock lock;
  ASSERT_TRUE(lock.TryLock(false));  // a reader holds it
  std::atomic<bool> writerHad = false;
  std::thread writer([&] {
    ASSERT_TRUE(lock.LockWait(true, {}, std::chrono::seconds(20)));
    writerHad = true;
    lock.Unlock();
  });
  // A yielding reader gets in until the writer waits, then no more (a
  // plain one would).
  while (lock.LockWaitSharedAfterWriters({}, std::chrono::milliseconds(0))) lock.Unlock();
  // A plain shared TryLock still gets in beside the first reader although the writer waits.
  EXPECT_TRUE(lock.TryLock(false));
  lock.Unlock();
  // The yielding wait gives up after 100 ms because the writer is still queued behind the first
  // reader.
  EXPECT_FALSE(lock.LockWaitSharedAfterWriters({}, std::chrono::milliseconds(100)));
  lock.Unlock();  // the first reader leaves: the writer comes in
  EXPECT_TRUE(lock.LockWaitSharedAfterWriters({}, std::chrono::seconds(20)));
  EXPECT_TRUE(writerHad);
  lock.Unlock();
  writer.join();
  // A writer that gave up waiting no longer holds readers back.
  ASSERT_TRUE(lock.TryLock(false));
  // A timed-out exclusive wait leaves nothing behind: the next yielding shared wait succeeds, and
  // both shared holds are released below.
  EXPECT_FALSE(lock.LockWait(true, {}, std::chrono::milliseconds(20)));
  EXPECT_TRUE(lock.LockWaitSharedAfterWriters({}, std::chrono::milliseconds(20)));
  lock.Unlock();
  lock.Unlock();
}
