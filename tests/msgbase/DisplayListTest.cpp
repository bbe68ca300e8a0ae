#include "msgbase/view/DisplayList.h"

#include <gtest/gtest.h>

#include <vector>

#include "MessageListTestSupport.h"

namespace {
std::vector<TMailHeader> Sample() {
  std::vector<TMailHeader> r{
      ListEntry("bob", "Zoe", "beta", 300),
      ListEntry("Alice", "amy", "Alpha", 100),
      ListEntry("carl", "Bea", "alpha2", 200),
  };
  r[0].BodyLength = 50;
  r[1].BodyLength = 10;
  r[2].BodyLength = 30;
  return r;
}
}  // namespace

TEST(DisplayListTest, SortsByEveryKeyInBothDirections) {
  auto records = Sample();
  struct Case {
    TSortKey Key;
    bool Descending;
    std::vector<int> Order;
  } cases[] = {
      {TSortKey::Sender, false, {1, 0, 2}},        {TSortKey::Receiver, false, {1, 2, 0}},
      {TSortKey::Subject, false, {1, 2, 0}},       {TSortKey::DateWritten, false, {1, 2, 0}},
      {TSortKey::DateWritten, true, {0, 2, 1}},    {TSortKey::Size, false, {1, 2, 0}},
      {TSortKey::DateReceived, false, {0, 1, 2}},  {TSortKey::DateReceived, true, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    TDisplayList list;
    list.Build(records, {}, c.Key, c.Descending);
    EXPECT_EQ(list.Indexes(), c.Order) << static_cast<int>(c.Key) << " " << c.Descending;
    for (int row = 0; row < list.Count(); ++row) EXPECT_EQ(list.RowOf(list.IndexAt(row)), row);
  }
}

TEST(DisplayListTest, EqualKeysKeepAreaOrderAndTheFilterHidesEntries) {
  std::vector<TMailHeader> records{ListEntry("A", "x", "s"), ListEntry("a", "x", "s"), ListEntry("B", "x", "s"),
                                   ListEntry("A", "x", "s", 0, 0, 0, MailStatus::Deleted)};
  TDisplayList list;
  list.Build(records, {}, TSortKey::Sender, false);
  EXPECT_EQ(list.Indexes(), (std::vector<int>{0, 1, 3, 2}));
  list.Build(records, [](const TMailHeader& e) { return !e.Has(MailStatus::Deleted); }, TSortKey::Sender, false);
  EXPECT_EQ(list.Indexes(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list.HiddenCount(), 1);
  EXPECT_EQ(list.RowOf(3), -1);
  EXPECT_EQ(list.RowOf(99), -1);
  EXPECT_EQ(list.After(3), -1);
}

TEST(DisplayListTest, NavigationMovesWithinTheDisplayOrder) {
  auto records = Sample();
  TDisplayList list;
  list.Build(records, {}, TSortKey::DateWritten, false);  // 1, 2, 0
  EXPECT_EQ(list.First(), 1);
  EXPECT_EQ(list.Last(), 0);
  EXPECT_EQ(list.After(1), 2);
  EXPECT_EQ(list.After(0), -1);
  EXPECT_EQ(list.Before(2), 1);
  EXPECT_EQ(list.Before(1), -1);
  TDisplayList empty;
  empty.Build({}, {}, TSortKey::DateWritten, false);
  EXPECT_EQ(empty.First(), -1);
  EXPECT_EQ(empty.Last(), -1);
}

TEST(DisplayListTest, NextWithFlagsFollowsTheShownOrderAroundItsEnd) {
  using namespace MailStatus;
  std::vector<TMailHeader> r{ListEntry("a", "b", "s", 0, 0, 0, Unread), ListEntry("a", "b", "s"),
                             ListEntry("a", "b", "s", 0, 0, 0, ToUser),
                             ListEntry("a", "b", "s", 0, 0, 0, Unread | ToUser)};
  const std::vector<int> newestFirst{3, 2, 1, 0};
  const std::vector<int> filtered{2, 1, 0};  // 3 is hidden
  struct Case {
    const char* Name;
    std::vector<int> Order;
    int Current;
    uint16_t Flags;
    int Next;
  } cases[] = {
      {"down the rows, not up the area order", newestFirst, 2, Unread, 0},
      {"past the last row, from the top", newestFirst, 0, Unread, 3},
      {"nothing shown yet: from the top", newestFirst, -1, Unread, 3},
      {"both flags", newestFirst, 3, Unread | ToUser, -1},
      {"to the user", newestFirst, 3, ToUser, 2},
      {"a hidden message is not gone to", filtered, 2, Unread, 0},
      {"the shown one is no next", filtered, 0, Unread, -1},
      {"shown but filtered away: from the top", filtered, 3, Unread, 0},
      {"an empty list", {}, -1, Unread, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(NextWithFlags(c.Order, r, c.Current, c.Flags), c.Next) << c.Name;
}

TEST(DisplayListTest, FollowUpRowPrefersTheNextUnselectedRow) {
  auto selectedOf = [](std::vector<int> rows) {
    return [rows](int row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  };
  EXPECT_EQ(FollowUpRow(5, 1, selectedOf({1, 2})), 3);
  EXPECT_EQ(FollowUpRow(5, 4, selectedOf({4})), 3);  // last row deleted: the new last row
  EXPECT_EQ(FollowUpRow(3, 1, selectedOf({0, 1, 2})), -1);
  EXPECT_EQ(FollowUpRow(0, -1, selectedOf({})), -1);
}
