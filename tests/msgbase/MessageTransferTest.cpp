// Copying and moving messages between areas: what arrives, what leaves, and
// that nothing is lost when a lock is refused, the append fails or the user
// stops.
#include <gtest/gtest.h>

#include "AreaTestSupport.h"
#include "msgbase/maintain/MessageTransfer.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
// Opens the area for the call and returns every message's text in index order.
std::vector<std::string> Texts(TArea& area) {
  TOpenArea open(area);
  std::vector<std::string> texts;
  for (int i = 0; i < area.Count(); ++i) texts.emplace_back(area.ReadMessage(i)->Text());
  return texts;
}

// Source starts with "one" (Unread), "two" (Own) and "three"; target starts with "old".
class MessageTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    source_.AddMessage(AreaMail("one", MailStatus::Unread));
    source_.AddMessage(AreaMail("two", MailStatus::Own));
    source_.AddMessage(AreaMail("three"));
    ASSERT_TRUE(source_.Flush(false));
    target_.AddMessage(AreaMail("old"));
    ASSERT_TRUE(target_.Flush(false));
  }

  // Passes the fixture's stop token; the progress callback gets the count done so far and may be
  // left empty.
  TTransferOutcome Transfer(std::vector<int> indexes, bool move, const std::function<void(int)>& progress = {}) {
    return TransferMessages(source_, target_, indexes, move, stop_.get_token(), [&](int done) {
      if (progress) progress(done);
    });
  }

  TTempDir dir_;
  TArea source_{"SOURCE", dir_.Path() / "source"};
  TArea target_{"TARGET", dir_.Path() / "target"};
  std::stop_source stop_;
};
}  // namespace

TEST_F(MessageTransfer, CopyKeepsTheSourceAndTheStatus) {
  // Indexes are appended in the order given, so {2, 0} puts "three" before "one" after "old".
  const TTransferOutcome outcome = Transfer({2, 0}, false);
  EXPECT_EQ(outcome.Result, TTransferResult::Done);
  EXPECT_EQ(outcome.Transferred, 2);
  EXPECT_EQ(Texts(source_), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Texts(target_), (std::vector<std::string>{"old", "three", "one"}));
  TOpenArea open(target_);
  // Target index 2 is "one": its Unread flag travels with it and Imported is not added.
  EXPECT_TRUE(target_.GetEntry(2).Has(MailStatus::Unread));
  EXPECT_FALSE(target_.GetEntry(2).Has(MailStatus::Imported));
}

TEST_F(MessageTransfer, MoveRemovesFromTheSourceAfterStoring) {
  {
    TOpenArea open(source_);
    // Last-read is 2 ("three"); once 0 and 1 have moved, "three" sits at index 0 and last-read
    // follows it there.
    source_.SetLastRead(2);
  }
  EXPECT_EQ(Transfer({0, 1}, true).Result, TTransferResult::Done);
  EXPECT_EQ(Texts(source_), (std::vector<std::string>{"three"}));
  EXPECT_EQ(Texts(target_), (std::vector<std::string>{"old", "one", "two"}));
  EXPECT_EQ(source_.LastRead(), 0);
}

TEST_F(MessageTransfer, AStopKeepsWhatWasDone) {
  const TTransferOutcome outcome = Transfer({0, 1, 2}, true, [&](int done) {
    // The stop comes after the first message is done: it stays moved, out of the source and in the
    // target, and the rest stay put.
    if (done == 1) stop_.request_stop();
  });
  EXPECT_EQ(outcome.Result, TTransferResult::Stopped);
  EXPECT_EQ(outcome.Transferred, 1);
  EXPECT_EQ(Texts(source_), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(Texts(target_), (std::vector<std::string>{"old", "one"}));
}

TEST_F(MessageTransfer, ALockedAreaLeavesBothUntouched) {
  struct Case {
    TArea* locked;
    TTransferResult expected;
  } cases[] = {{&source_, TTransferResult::SourceLocked}, {&target_, TTransferResult::TargetLocked}};
  for (const Case& c : cases) {
    // One area is locked first; the result names which one, no lock is left afterwards and both
    // areas keep their counts of 3 and 1.
    ASSERT_TRUE(c.locked->TryLock(false));
    EXPECT_EQ(Transfer({0, 1, 2}, true).Result, c.expected);
    c.locked->Unlock();
    EXPECT_FALSE(source_.Lock().IsLocked());
    EXPECT_FALSE(target_.Lock().IsLocked());
    EXPECT_EQ(Texts(source_).size(), 3u);
    EXPECT_EQ(Texts(target_).size(), 1u);
  }
}

TEST_F(MessageTransfer, AFailedAppendMovesNothing) {
  // The target lies in a directory that does not exist, so the append fails; no message leaves the
  // source, nothing stays queued and no lock is left.
  TArea nowhere("NOWHERE", dir_.Path() / "missing-directory" / "nowhere");
  const TTransferOutcome outcome = TransferMessages(source_, nowhere, std::vector<int>{0, 1}, true, {}, [](int) {});
  EXPECT_EQ(outcome.Result, TTransferResult::StoreFailed);
  EXPECT_EQ(Texts(source_), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(nowhere.QueuedCount(), 0u);
  EXPECT_FALSE(nowhere.Lock().IsLocked());
}
