/*
 * Tests TDataLock, which takes a set of named directories for one holder at a time. A holder
 * asking for a busy directory gets an EDataInUse naming it, and a refused request keeps none of
 * the directories it asked for. A directory listed twice is taken only once, and a directory that
 * cannot be used fails with a different EHarbinet.
 */
#include <gtest/gtest.h>

#include "core/DataLock.h"
#include "TempDir.h"

namespace {
// Returns true only when Acquire throws EDataInUse, and then the message must contain `named`. A
// successful Acquire returns false and leaves the lock held; any other exception leaves the test.
bool Refused(TDataLock& lock, const std::vector<TDataDirectory>& dirs, const std::string& named) {
  try {
    lock.Acquire(dirs);
  } catch (const EDataInUse& e) {
    EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    return true;
  }
  return false;
}
}  // namespace

TEST(DataLock, EachDirectoryIsHeldByOneHolderAtATime) {
  TTempDir dir;
  const std::string msgbase = (dir.Path() / "Msgbase").string() + "/";
  const std::string inbound = (dir.Path() / "Inbound").string() + "/";
  TDataLock first, second, third;
  first.Acquire({{"message base", msgbase}, {"inbound", inbound}});
  EXPECT_TRUE(Refused(second, {{"message base", msgbase}}, "the message base " + msgbase + " is in use"));
  EXPECT_TRUE(Refused(second, {{"inbound", inbound}}, "the inbound " + inbound + " is in use"));
  first.Release();

  // All or none: the inbound is busy, so the message base is let go again.
  third.Acquire({{"inbound", inbound}});
  // Here second is refused over the inbound, which third holds. The next line only succeeds if
  // second did not keep the message base.
  EXPECT_TRUE(Refused(second, {{"message base", msgbase}, {"inbound", inbound}}, inbound));
  EXPECT_NO_THROW(first.Acquire({{"message base", msgbase}}));
}

TEST(DataLock, ADirectoryNamedTwiceIsLockedOnce) {
  TTempDir dir;
  const std::string both = dir.Path().string() + "/";
  TDataLock first, second;
  EXPECT_NO_THROW(first.Acquire({{"message base", both}, {"inbound", both}}));
  // The same directory spelled without its trailing slash is still found busy.
  EXPECT_TRUE(Refused(second, {{"inbound", dir.Path().string()}}, "is in use"));
}

TEST(DataLock, UnusableDirectoryFailsWithAReason) {
  TDataLock lock;
  try {
    lock.Acquire({{"message base", "/proc/harbinet/"}});
    ADD_FAILURE() << "no error";
  } catch (const EDataInUse&) {
    ADD_FAILURE() << "reported as in use";
  } catch (const EHarbinet& e) {
    EXPECT_NE(std::string(e.what()).find("/proc/harbinet"), std::string::npos) << e.what();
  }
}
