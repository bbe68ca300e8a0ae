/*
 * Tests TInstanceLock on a lock file. Only one holder at a time gets it, and Held reports whether
 * anyone holds it. Acquire can wait up to a limit or until a stop is requested. A path that cannot
 * be created fails with an error text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/InstanceLock.h"
#include "TempDir.h"

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
  TTempDir dir;
  // The profile directory does not exist yet, yet Acquire must succeed, so it has to make the
  // parent directory.
  auto file = dir.Path() / "profile" / "harbinet.lock";
  TInstanceLock first, second;
  ASSERT_EQ(first.Acquire(file), TInstanceLock::TResult::Acquired);
  EXPECT_EQ(second.Acquire(file), TInstanceLock::TResult::AlreadyRunning);
  EXPECT_TRUE(TInstanceLock::Held(file));
  first.Release();
  EXPECT_FALSE(TInstanceLock::Held(file));
  EXPECT_EQ(second.Acquire(file), TInstanceLock::TResult::Acquired);
}

TEST(InstanceLock, WaitingTakesTheLockOnceTheHolderLetsGoAndGivesUpAtTheLimit) {
  using namespace std::chrono_literals;
  TTempDir dir;
  auto file = dir.Path() / "harbinet.lock";
  TInstanceLock holder, waiter;
  ASSERT_EQ(holder.Acquire(file), TInstanceLock::TResult::Acquired);
  EXPECT_EQ(waiter.Acquire(file, 300ms), TInstanceLock::TResult::AlreadyRunning);
  std::stop_source stop;
  stop.request_stop();
  // The stop is already requested, so this returns AlreadyRunning without waiting out the 60
  // seconds.
  EXPECT_EQ(waiter.Acquire(file, 60s, stop.get_token()), TInstanceLock::TResult::AlreadyRunning);
  // Releases the lock from another thread after 300 ms, which the waiting Acquire below must then
  // pick up. The jthread joins when it leaves scope.
  std::jthread release([&] {
    std::this_thread::sleep_for(300ms);
    holder.Release();
  });
  EXPECT_EQ(waiter.Acquire(file, 60s), TInstanceLock::TResult::Acquired);
}

TEST(InstanceLock, AMissingFileIsNotHeld) {
  TTempDir dir;
  EXPECT_FALSE(TInstanceLock::Held(dir.Path() / "none.lock"));
}

TEST(InstanceLock, UnusableDirectoryFailsWithAReason) {
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire("/proc/harbinet/harbinet.lock"), TInstanceLock::TResult::Failed);
  EXPECT_FALSE(lock.ErrorText().empty());
}
