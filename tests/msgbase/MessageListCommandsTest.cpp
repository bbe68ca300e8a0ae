#include "msgbase/view/MessageListCommands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AreaTestSupport.h"
#include "MessageListTestSupport.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
// Two threads: Alpha (0, its answer 1, and 4 answering 1) and Beta (2 and
// its answer 3), written in index order.
std::vector<TMailHeader> TwoThreads() {
  return {
      ListEntry("Ann", "All", "Alpha", 1000, 1),        ListEntry("Bob", "Ann", "Re: Alpha", 2000, 2, 1),
      ListEntry("Cid", "All", "Beta", 3000, 3),         ListEntry("Dan", "Cid", "Re: Beta", 4000, 4, 3),
      ListEntry("Eve", "Bob", "Re: Alpha", 5000, 5, 2),
  };
}

enum class TShown { NewestFirst, OldestFirst, BySubject, Threads };

std::vector<int> OrderOf(std::span<const TMailHeader> records, TShown shown) {
  if (shown == TShown::Threads) {
    TThreadTree tree;
    tree.Build(records, u"an");
    return tree.IndexesInOrder();
  }
  TDisplayList list;
  list.Build(records, {}, shown == TShown::BySubject ? TSortKey::Subject : TSortKey::DateWritten,
             shown == TShown::NewestFirst);
  return list.Indexes();
}

std::unique_ptr<TMail> Reply(const std::string& text, const std::string& msgId, const std::string& answers) {
  return AreaMail("\x01REPLY: 2:5020/1 " + answers + "\r" + text, MailStatus::Unread, msgId);
}
}  // namespace

TEST(MessageListCommandsTest, TheViewsShowTheOrdersTheFollowUpWalks) {
  auto records = TwoThreads();
  EXPECT_EQ(OrderOf(records, TShown::NewestFirst), (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_EQ(OrderOf(records, TShown::OldestFirst), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(OrderOf(records, TShown::BySubject), (std::vector<int>{0, 2, 1, 4, 3}));
  // Beta's latest message is older than Alpha's; answers below what they answer.
  EXPECT_EQ(OrderOf(records, TShown::Threads), (std::vector<int>{2, 3, 0, 1, 4}));
}

TEST(MessageListCommandsTest, FollowUpIsTheNextMessageThatStaysInTheShownOrder) {
  struct Case {
    const char* Name;
    TShown Shown;
    std::vector<int> Deleted;
    int Focused;
    int FollowUp;  // area index after the removal
  } cases[] = {
      {"middle row", TShown::NewestFirst, {3}, 3, 2},
      {"first row", TShown::NewestFirst, {4}, 4, 3},
      {"last row: the new last row", TShown::NewestFirst, {0}, 0, 0},
      {"a block: the row after it", TShown::OldestFirst, {1, 2, 3}, 2, 1},
      {"rows apart in another order", TShown::BySubject, {1, 4}, 1, 2},
      {"thread: the next thread's first message", TShown::Threads, {3}, 3, 0},
      {"thread: last message, the one above", TShown::Threads, {4}, 4, 1},
      {"a whole last thread: the thread above", TShown::Threads, {0, 1, 4}, 0, 1},
      {"another message than the shown one", TShown::NewestFirst, {0}, 2, 0},
      {"nothing shown: the first row that stays", TShown::NewestFirst, {2}, -1, 3},
      {"everything", TShown::Threads, {0, 1, 2, 3, 4}, 3, -1},
  };
  auto records = TwoThreads();
  for (const Case& c : cases)
    EXPECT_EQ(FollowUpIndex(OrderOf(records, c.Shown), c.Deleted, c.Focused), c.FollowUp) << c.Name;
}

TEST(MessageListCommandsTest, DeleteRemovesTheMessagesAndNamesTheOneShownNext) {
  struct Case {
    bool Threads;
    int FollowUp;
  } cases[] = {
      {false, 0},  // area order: 1 follows, index 0 after the removal
      {true, 1},   // threads 0, 2, 1: the answer follows, index 1 after the removal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Threads ? "threads" : "list");
    TTempDir dir;
    TArea area("ECHO", dir.Path() / "ECHO");
    ASSERT_TRUE(area.Open());
    area.AddMessage(AreaMail("first", MailStatus::Unread, "00000001"));
    area.AddMessage(AreaMail("second", MailStatus::Unread, "00000002"));
    area.AddMessage(Reply("answer", "00000003", "00000001"));
    ASSERT_TRUE(area.Flush(false));
    TAreaView view;
    view.Reload(&area, {}, TSortKey::DateReceived, false, u"an");
    ASSERT_EQ(view.DisplayOrder(c.Threads), c.Threads ? (std::vector<int>{0, 2, 1}) : (std::vector<int>{0, 1, 2}));

    std::optional<TDeleteOutcome> deleted = DeleteMessages(view, std::vector<int>{0}, 0, c.Threads);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->FollowUp, c.FollowUp);
    ASSERT_EQ(area.Count(), 2);
    EXPECT_NE(std::string(area.ReadMessage(0)->Text()).find("second"), std::string::npos);
    EXPECT_EQ(area.Counters().UnreadCount, 2);
    EXPECT_FALSE(area.Lock().IsLocked());
    area.Close();
  }
}

TEST(MessageListCommandsTest, DeleteLeavesAnAreaSomeoneElseHoldsAsItWas) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "ECHO");
  ASSERT_TRUE(area.Open());
  area.AddMessage(AreaMail("one"));
  ASSERT_TRUE(area.Flush(false));
  TAreaView view;
  view.Reload(&area, {}, TSortKey::DateReceived, false, u"an");
  ASSERT_TRUE(area.TryLock(false));  // an import reading it
  EXPECT_FALSE(DeleteMessages(view, std::vector<int>{0}, 0, false));
  EXPECT_EQ(area.Count(), 1);
  EXPECT_FALSE(area.GetEntry(0).Has(MailStatus::Deleted));
  EXPECT_EQ(area.Lock().Holders(), 1);
  area.Unlock();
  area.Close();
}

// A delete taken back after maintenance compacted the body file: the
// messages come back with their texts, flags, arrival dates and the
// character set the user gave them; a locked area refuses and keeps the undo.
TEST(MessageListCommandsTest, DeletedMessagesComeBackAsTheyWereEvenAfterCompaction) {
  using namespace MailStatus;
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "ECHO");
  ASSERT_TRUE(area.Open());
  area.AddMessage(AreaMail("first", Unread | ToUser, "00000001"));
  area.AddMessage(AreaMail("second", 0, "00000002"));
  area.AddMessage(AreaMail("third", Unread, "00000003"));
  ASSERT_TRUE(area.Flush(false));
  TMailHeader forced = area.GetEntry(0);
  forced.Charset = 9;
  forced.DateArrived = 86400;
  area.SetEntry(0, forced);
  const TMailHeader before0 = area.GetEntry(0), before1 = area.GetEntry(1);
  TAreaView view;
  view.Reload(&area, {}, TSortKey::DateReceived, false, u"an");
  std::optional<TDeleteOutcome> deleted = DeleteMessages(view, std::vector<int>{0, 1}, 0, false);
  ASSERT_TRUE(deleted);
  ASSERT_EQ(deleted->Removed.size(), 2u);
  ASSERT_EQ(area.Count(), 1);
  ASSERT_TRUE(area.TryLock(true));
  ASSERT_TRUE(area.CompactBody());
  // Someone holds the area: nothing comes back yet, and the undo stays possible.
  EXPECT_FALSE(RestoreMessages(area, deleted->Removed));
  area.Unlock();
  EXPECT_EQ(area.Count(), 1);

  std::optional<std::vector<int>> restored = RestoreMessages(area, deleted->Removed);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, (std::vector<int>{1, 2}));
  ASSERT_EQ(area.Count(), 3);
  EXPECT_NE(std::string(area.ReadMessage(0)->Text()).find("third"), std::string::npos);
  EXPECT_NE(std::string(area.ReadMessage(1)->Text()).find("first"), std::string::npos);
  EXPECT_NE(std::string(area.ReadMessage(2)->Text()).find("second"), std::string::npos);
  for (auto [index, entry] : {std::pair{1, before0}, std::pair{2, before1}}) {
    const TMailHeader now = area.GetEntry(index);
    EXPECT_EQ(now.Status, entry.Status) << index;
    EXPECT_EQ(now.Charset, entry.Charset) << index;
    EXPECT_EQ(now.DateArrived, entry.DateArrived) << index;
    EXPECT_EQ(now.DateWritten, entry.DateWritten) << index;
  }
  EXPECT_EQ(area.Counters().UnreadCount, 2);
  EXPECT_EQ(area.Counters().UnreadToUserCount, 1);
  EXPECT_FALSE(area.Lock().IsLocked());
  area.Close();
}

// The view's area, an area of the list that is closed, one an import holds
// and one whose index cannot be read, caught up in one go.
class CatchUpTest : public testing::Test {
protected:
  void SetUp() override {
    for (TArea* area : {&shown, &other, &held}) {
      area->AddMessage(AreaMail("read"));
      area->AddMessage(AreaMail("new", MailStatus::Unread));
      area->AddMessage(AreaMail("to you", MailStatus::Unread | MailStatus::ToUser));
      ASSERT_TRUE(area->Flush(false));
    }
    WriteBytes(broken.FilePath(".PackedIndex"), brokenIndex);
    ASSERT_TRUE(shown.Open());  // as the window holds it
    view.Reload(&shown, {}, TSortKey::DateReceived, false, u"an");
    ASSERT_TRUE(held.TryLock(false));
  }
  void TearDown() override {
    held.Unlock();
    shown.Close();
  }

  static int Unread(TArea& area) {
    TOpenArea open(area);
    return area.Counters().UnreadCount;
  }

  TTempDir dir;
  TArea shown{"SHOWN", dir.Path() / "SHOWN"};
  TArea other{"OTHER", dir.Path() / "OTHER"};
  TArea held{"HELD", dir.Path() / "HELD"};
  TArea broken{"BROKEN", dir.Path() / "BROKEN"};
  const std::vector<uint8_t> brokenIndex{'H', 'B', 'P', 'I', 3};
  TAreaView view;
};

TEST_F(CatchUpTest, EveryAreaIsReadOrReportedAndNothingStaysHeld) {
  struct Case {
    TArea* Area;
    TCatchUpResult Result;
    int UnreadAfter;
    int OpenAfter;  // the window keeps its own area open
    int HoldersAfter;
  } cases[] = {
      {&shown, TCatchUpResult::Done, 0, 1, 0},
      {&other, TCatchUpResult::Done, 0, 0, 0},
      {&held, TCatchUpResult::Locked, 2, 0, 1},
      {&broken, TCatchUpResult::OpenFailed, 0, 0, 0},
  };
  std::vector<TArea*> areas;
  for (const Case& c : cases) areas.push_back(c.Area);
  std::vector<TCatchUpStep> steps;
  CatchUp(areas, view, [&](const TCatchUpStep& step) {
    // Each area is reported once the command has given it back.
    ASSERT_LT(steps.size(), std::size(cases));
    const Case& c = cases[steps.size()];
    EXPECT_EQ(step.Area->OpenCount(), c.OpenAfter) << step.Area->Name();
    EXPECT_EQ(step.Area->Lock().Holders(), c.HoldersAfter) << step.Area->Name();
    steps.push_back(step);
  });
  ASSERT_EQ(steps.size(), std::size(cases));
  for (size_t i = 0; i < steps.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Area->Name());
    EXPECT_EQ(steps[i].Area, c.Area);
    EXPECT_EQ(steps[i].Result, c.Result);
    EXPECT_EQ(c.Area->OpenCount(), c.OpenAfter);
    EXPECT_EQ(c.Area->Lock().Holders(), c.HoldersAfter);
    if (c.Result != TCatchUpResult::OpenFailed) {
      EXPECT_EQ(Unread(*c.Area), c.UnreadAfter);
    }
  }
  // The view's own area went through the view: snapshot and thread sums agree.
  ASSERT_FALSE(steps[0].Tops.empty());
  for (int top : steps[0].Tops) EXPECT_EQ(view.Threads().Node(top).Aggregate.Unread, 0);
  for (int i = 0; i < view.Count(); ++i) EXPECT_FALSE(view.Entry(i).Has(MailStatus::Unread));
  EXPECT_TRUE(steps[1].Tops.empty());
  EXPECT_EQ(FileBytes(broken.FilePath(".PackedIndex")), brokenIndex);
}

TEST_F(CatchUpTest, AnErrorWhileReportingStopsWithTheAreaGivenBack) {
  std::vector<TArea*> areas{&other, &shown};
  EXPECT_THROW(CatchUp(areas, view, [](const TCatchUpStep&) { throw std::runtime_error("report failed"); }),
               std::runtime_error);
  EXPECT_EQ(other.OpenCount(), 0);
  EXPECT_FALSE(other.Lock().IsLocked());
  EXPECT_EQ(Unread(other), 0);
  EXPECT_EQ(Unread(shown), 2);  // never reached
}
