#include "msgbase/storage/AreaGuards.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "AreaTestSupport.h"

namespace {
// The work between taking and giving back; it fails when told to, as an
// error inside a command would.
void Work(bool fails) {
  if (fails) throw std::runtime_error("error between the paired calls");
}

// Runs a guarded scope and expects it to end by the error when `fails`.
template <class Scope>
void Leave(bool fails, Scope scope) {
  if (fails)
    EXPECT_THROW(scope(), std::runtime_error);
  else
    EXPECT_NO_THROW(scope());
}
}  // namespace

TEST(AreaGuardsTest, TheLockGuardReleasesExactlyWhatItTookOnEveryExit) {
  struct Case {
    const char* Name;
    int HeldBefore;  // 0: free, 1: one shared holder elsewhere, -1: an exclusive holder elsewhere
    bool Exclusive;
    enum { Wait, Try, Deadline } How;
    bool Taken;
  } cases[] = {
      {"wait exclusive on a free area", 0, true, Case::Wait, true},
      {"wait shared beside a shared holder", 1, false, Case::Wait, true},
      {"try exclusive on a free area", 0, true, Case::Try, true},
      {"try shared beside a shared holder", 1, false, Case::Try, true},
      {"try exclusive beside a shared holder", 1, true, Case::Try, false},
      {"try shared beside an exclusive holder", -1, false, Case::Try, false},
      {"deadline exclusive on a free area", 0, true, Case::Deadline, true},
      {"deadline exclusive beside a shared holder", 1, true, Case::Deadline, false},
      {"deadline shared beside an exclusive holder", -1, false, Case::Deadline, false},
  };
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "ECHO");
  for (const Case& c : cases) {
    for (bool byException : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (byException ? ", left by an exception" : ""));
      if (c.HeldBefore != 0) {
        ASSERT_TRUE(area.TryLock(c.HeldBefore < 0));
      }
      Leave(byException, [&] {
        auto guard = c.How == Case::Try ? std::make_unique<TAreaLockGuard>(area, c.Exclusive, std::try_to_lock)
                     : c.How == Case::Deadline
                         ? std::make_unique<TAreaLockGuard>(area, c.Exclusive, std::chrono::milliseconds(20))
                         : std::make_unique<TAreaLockGuard>(area, c.Exclusive);
        EXPECT_EQ(guard->OwnsLock(), c.Taken);
        EXPECT_EQ(area.Lock().Holders(), (c.HeldBefore != 0) + c.Taken);
        Work(byException);
      });
      // Only the holder from before is left, in its own mode.
      EXPECT_EQ(area.Lock().Holders(), c.HeldBefore != 0 ? 1 : 0);
      EXPECT_EQ(area.Lock().IsExclusive(), c.HeldBefore < 0);
      if (c.HeldBefore != 0) area.Unlock();
    }
  }
  // The released lock is free for the next worker.
  EXPECT_TRUE(area.TryLock(true));
  area.Unlock();
}

TEST(AreaGuardsTest, TheOpenGuardClosesWhatItOpenedAndKeepsTheChangesMadeMeanwhile) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "ECHO");
  area.AddMessage(AreaMail("one", MailStatus::Unread));
  ASSERT_TRUE(area.Flush(false));
  bool unread = true;
  for (bool openElsewhere : {false, true}) {
    for (bool byException : {false, true}) {
      SCOPED_TRACE(std::string(openElsewhere ? "open elsewhere" : "closed") +
                   (byException ? ", left by an exception" : ""));
      if (openElsewhere) {
        ASSERT_TRUE(area.Open());
      }
      Leave(byException, [&] {
        TOpenArea open(area);
        EXPECT_TRUE(open);
        EXPECT_EQ(area.OpenCount(), openElsewhere ? 2 : 1);
        area.ChangeFlags(0, MailStatus::Unread, TFlagOp::Toggle);
        unread = !unread;
        Work(byException);
      });
      EXPECT_EQ(area.OpenCount(), openElsewhere ? 1 : 0);
      if (openElsewhere) area.Close();
      // The last close wrote the change to the index file.
      TArea file("ECHO", area.BasePath());
      ASSERT_TRUE(file.Open());
      EXPECT_EQ(file.GetEntry(0).Has(MailStatus::Unread), unread);
      file.Close();
    }
  }
}
