#include "msgbase/view/ThreadTree.h"

#include <gtest/gtest.h>

#include <vector>

#include "MessageListTestSupport.h"

namespace {
constexpr uint32_t Day = 86400;

std::u16string CaptionOf(const TThreadTree& tree, int node) { return tree.Node(node).Caption; }

std::vector<int> ChildIndexes(const TThreadTree& tree, int node) {
  std::vector<int> out;
  for (int child : tree.Node(node).Children) out.push_back(tree.Node(child).Index);
  return out;
}
}  // namespace

TEST(ThreadTreeTest, RootsShareTopicsByStrippedSubjectAndRepliesHangBelow) {
  std::vector<TMailHeader> r{
      ListEntry("Ann", "All", "Test", 10 * Day, 1),
      ListEntry("Bob", "All", "TEST", 11 * Day, 2),
      ListEntry("Cid", "Ann", "Re: Test", 12 * Day, 3, 1),
      ListEntry("Dan", "Cid", "Re: Test", 13 * Day, 4, 3),
      ListEntry("Eve", "All", "Other", 20 * Day, 5),
  };
  TThreadTree tree;
  tree.Build(r, u"an");
  EXPECT_FALSE(tree.HadCycle());
  ASSERT_EQ(tree.TopLevel().size(), 2u);
  int test = tree.TopLevel()[0];  // latest 13 before "Other" at 20
  EXPECT_EQ(CaptionOf(tree, test), u"Test");
  EXPECT_EQ(ChildIndexes(tree, test), (std::vector<int>{0, 1}));
  EXPECT_EQ(ChildIndexes(tree, tree.NodeOf(0)), (std::vector<int>{2}));
  EXPECT_EQ(ChildIndexes(tree, tree.NodeOf(2)), (std::vector<int>{3}));
  const TThreadAggregate& sum = tree.Node(test).Aggregate;
  EXPECT_EQ(sum.Count, 4);
  EXPECT_EQ(sum.Earliest, 10 * Day);
  EXPECT_EQ(sum.Latest, 13 * Day);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tree.Node(tree.NodeOf(i)).Index, i);
}

TEST(ThreadTreeTest, MessageCaptionsLeaveOutWhatTheAnsweredMessageSays) {
  std::vector<TMailHeader> r{
      ListEntry("Ann", "All", "Test", 0, 1),
      ListEntry("Bob", " ann ", "Re: Test", 0, 2, 1),
      ListEntry("Cid", "Bob", "Re: Changed", 0, 3, 2),
  };
  TThreadTree tree;
  tree.Build(r, u"an");
  EXPECT_EQ(MessageCaption(r, 0, -1, u"an"), u"Ann an All");
  EXPECT_EQ(MessageCaption(r, 1, 0, u"an"), u"Bob");
  EXPECT_EQ(MessageCaption(r, 2, 1, u"an"), u"Cid: Re: Changed");
  r[2].DateWritten = 3 * Day;
  EXPECT_EQ(MessageCaption(r, 2, 1, u"an"), u"Cid: Re: Changed      04.01.70");
}

TEST(ThreadTreeTest, MissingParentsMakeRoots) {
  std::vector<TMailHeader> r{ListEntry("Ann", "All", "Re: Lost", Day, 1, 0xDEAD),
                             ListEntry("Bob", "All", "Lost", 2 * Day, 2)};
  TThreadTree tree;
  tree.Build(r, u"an");
  ASSERT_EQ(tree.TopLevel().size(), 1u);
  EXPECT_EQ(ChildIndexes(tree, tree.TopLevel()[0]), (std::vector<int>{0, 1}));
}

TEST(ThreadTreeTest, ReplyCycleIsReportedAndBreaksAtTheMessageReachedFirst) {
  // A answers B, B answers A; C answers itself.
  std::vector<TMailHeader> r{ListEntry("A", "B", "x", Day, 1, 2), ListEntry("B", "A", "x", 2 * Day, 2, 1),
                             ListEntry("C", "C", "y", 3 * Day, 3, 3), ListEntry("D", "E", "z", 4 * Day, 4)};
  TThreadTree tree;
  tree.Build(r, u"an");
  EXPECT_TRUE(tree.HadCycle());
  EXPECT_EQ(tree.Node(tree.NodeOf(1)).Parent, -1);
  EXPECT_EQ(tree.Node(tree.NodeOf(0)).Parent, tree.NodeOf(1));
  EXPECT_EQ(tree.Node(tree.NodeOf(2)).Parent, -1);
  EXPECT_EQ(tree.Node(tree.NodeOf(1)).Aggregate.Count, 2);
  // Every entry has a node and the top level is ordered by the latest date.
  std::vector<uint32_t> latest;
  for (int node : tree.TopLevel()) latest.push_back(tree.Node(node).Aggregate.Latest);
  EXPECT_TRUE(std::is_sorted(latest.begin(), latest.end()));
  EXPECT_EQ(tree.TopLevel().size(), 3u);
}

TEST(ThreadTreeTest, EqualDatesOrderByCaptionDescendingWithCyclesMixedIn) {
  std::vector<TMailHeader> r;
  for (int i = 0; i < 200; ++i) {
    uint32_t id = static_cast<uint32_t>(i + 1);
    // pairs answering each other, roots with equal dates, all at one date
    uint32_t reply = i % 3 == 0 ? id + 1 : (i % 3 == 1 ? id - 1 : 0);
    r.push_back(ListEntry("N" + std::to_string(i % 7), "X", "S" + std::to_string(i % 5), Day, id, reply));
  }
  TThreadTree tree;
  tree.Build(r, u"an");
  const auto& top = tree.TopLevel();
  for (size_t k = 1; k < top.size(); ++k)
    EXPECT_GE(tree.Node(top[k - 1]).Caption, tree.Node(top[k]).Caption);
  for (size_t k = 0; k < top.size(); ++k) EXPECT_EQ(tree.Node(top[k]).Row, static_cast<int>(k));
}

TEST(ThreadTreeTest, VeryLongReplyChainsBuildWithoutRecursion) {
  const int n = 200000;
  std::vector<TMailHeader> r;
  r.reserve(n);
  // Stored newest first, so every placement walks the whole chain above it.
  for (int i = 0; i < n; ++i) {
    uint32_t id = static_cast<uint32_t>(n - i);
    r.push_back(ListEntry("A", "B", "Chain", id, id, id > 1 ? id - 1 : 0));
  }
  TThreadTree tree;
  tree.Build(r, u"an");
  EXPECT_FALSE(tree.HadCycle());
  ASSERT_EQ(tree.TopLevel().size(), 1u);
  EXPECT_EQ(tree.Node(tree.TopLevel()[0]).Aggregate.Count, n);
  EXPECT_EQ(tree.Node(tree.NodeOf(0)).Parent, tree.NodeOf(1));
  // The shown order walks the chain from its oldest message down.
  std::vector<int> order = tree.IndexesInOrder();
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  EXPECT_EQ(order.front(), n - 1);
  EXPECT_EQ(order.back(), 0);
}

TEST(ThreadTreeTest, TopicCaptionShowsDateRangeAndUnreadCounts) {
  TThreadAggregate a;
  a.Add(ListEntry("A", "B", "s", 10 * Day + 5, 0, 0, MailStatus::Unread));
  EXPECT_EQ(TopicCaption(u"Topic", a, u"ungelesen"), u"Topic      [11.01.70] - 1 ungelesen");
  a.Add(ListEntry("A", "B", "s", 12 * Day, 0, 0, MailStatus::Unread | MailStatus::ToUser));
  EXPECT_EQ(TopicCaption(u"Topic", a, u"ungelesen"), u"Topic      [11.01.70-13.01.70] - 2(1) ungelesen");
  TThreadAggregate undated;
  undated.Add(ListEntry("A", "B", "s"));
  EXPECT_EQ(TopicCaption(u"T", undated, u"ungelesen"), u"T");
}
