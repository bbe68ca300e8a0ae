/*
 * These tests check that TAreaView, built over a flushed TArea, keeps its rows, its thread sums
 * and the area's counters in step when flags change. They also check that a view with no area
 * stays empty and changes nothing.
 */
#include "msgbase/view/AreaView.h"

#include <gtest/gtest.h>

#include "AreaTestSupport.h"

// The rows, the thread sums and the area's counters move together.
TEST(AreaViewTest, UnreadChangesReachAreaSnapshotAndThreads) {
  TTempDir dir;
  TArea area("ECHO", dir.Path() / "ECHO");
  ASSERT_TRUE(area.Open());
  area.AddMessage(AreaMail("one", MailStatus::Unread, "00000001"));
  area.AddMessage(AreaMail("two", MailStatus::Unread | MailStatus::ToUser, "00000002"));
  area.AddMessage(AreaMail("three", 0, "00000003"));
  ASSERT_TRUE(area.Flush(false));

  TAreaView view;
  view.Reload(&area, {}, TSortKey::DateReceived, false, u"an");
  ASSERT_EQ(view.Count(), 3);
  int top = view.Threads().TopOf(0);
  EXPECT_EQ(view.Threads().Node(top).Aggregate.Unread, 2);

  // Index 7 is past the three rows and is ignored. The result lists the top of each thread that
  // changed, and here one thread top comes back.
  auto tops = view.ChangeFlags(std::vector<int>{0, 1, 7}, MailStatus::Unread, TFlagOp::Clear);
  EXPECT_EQ(tops, std::vector<int>{top});
  EXPECT_FALSE(view.Entry(0).Has(MailStatus::Unread));
  EXPECT_FALSE(area.GetEntry(1).Has(MailStatus::Unread));
  // Only message two had ToUser, and it has lost Unread, so both counters reach zero.
  EXPECT_EQ(area.Counters().UnreadCount, 0);
  EXPECT_EQ(area.Counters().UnreadToUserCount, 0);
  EXPECT_EQ(view.Threads().Node(top).Aggregate.Unread, 0);

  view.ChangeFlags(view.AllIndexes(), MailStatus::Unread, TFlagOp::Set);
  EXPECT_EQ(area.Counters().UnreadCount, 3);
  EXPECT_EQ(view.Threads().Node(top).Aggregate.Unread, 3);
  // All three are unread again, but only message two carries ToUser, so UnreadToUser is 1 while
  // Unread is 3.
  EXPECT_EQ(view.Threads().Node(top).Aggregate.UnreadToUser, 1);
  area.Close();
}

TEST(AreaViewTest, NoAreaGivesEmptyViews) {
  TAreaView view;
  view.Reload(nullptr, {}, TSortKey::DateWritten, true, u"an");
  EXPECT_EQ(view.Count(), 0);
  EXPECT_EQ(view.List().Count(), 0);
  EXPECT_TRUE(view.Threads().TopLevel().empty());
  // With no area, no row exists to change, so no thread tops come back.
  EXPECT_TRUE(view.ChangeFlags(std::vector<int>{0}, MailStatus::Unread, TFlagOp::Set).empty());
}
