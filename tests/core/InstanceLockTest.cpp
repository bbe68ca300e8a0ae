#include <gtest/gtest.h>

#include "core/InstanceLock.h"
#include "TempDir.h"

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
  TTempDir dir;
  auto file = dir.Path() / "profile" / "harbinet.lock";
  TInstanceLock first, second;
  ASSERT_EQ(first.Acquire(file), TInstanceLock::TResult::Acquired);
  EXPECT_EQ(second.Acquire(file), TInstanceLock::TResult::AlreadyRunning);
  first.Release();
  EXPECT_EQ(second.Acquire(file), TInstanceLock::TResult::Acquired);
}

TEST(InstanceLock, UnusableDirectoryFailsWithAReason) {
  TInstanceLock lock;
  EXPECT_EQ(lock.Acquire("/proc/harbinet/harbinet.lock"), TInstanceLock::TResult::Failed);
  EXPECT_FALSE(lock.ErrorText().empty());
}
