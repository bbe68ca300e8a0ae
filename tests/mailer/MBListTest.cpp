#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/WinRegistry.h"
#include "mailer/MBList.h"

namespace {

std::unique_ptr<TMailBox> Box(const char16_t* name) {
  auto box = std::make_unique<TMailBox>();
  box->Name = name;
  return box;
}

std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(HARBINET_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Holds mailbox positions the way uplinks do and follows the list's reports.
class MBListPositions : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char16_t* name : {u"zero", u"one", u"two"})
      list.AddMailBox(Box(name));
    list.OnItemMoved = [this](int from, int to) {
      for (int& p : held)
        p = p == from ? to : p == to ? from : p;
      ++reports;
    };
    list.OnItemDeleted = [this](int i) {
      for (int& p : held)
        p = p == i ? -1 : p > i ? p - 1 : p;
      ++reports;
    };
  }
  // The name each held position points at.
  std::vector<std::u16string> Targets() const {
    std::vector<std::u16string> names;
    for (int p : held)
      names.push_back(p < 0 ? u"-" : list.Name(p));
    return names;
  }
  TMBList list;
  std::vector<int> held{-1, 0, 1, 2};
  int reports = 0;
};

TEST_F(MBListPositions, DeleteKeepsLaterPositionsOnTheirMailboxes) {
  list.Delete(1);
  EXPECT_EQ(held, (std::vector<int>{-1, 0, -1, 1}));
  EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"-", u"zero", u"-", u"two"}));
}

TEST_F(MBListPositions, MovesSwapPositionsWithTheirMailboxes) {
  list.MoveUp(2);
  EXPECT_EQ(held, (std::vector<int>{-1, 0, 2, 1}));
  EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"-", u"zero", u"one", u"two"}));
  list.MoveDown(0);
  EXPECT_EQ(Targets(), (std::vector<std::u16string>{u"-", u"zero", u"one", u"two"}));
  EXPECT_EQ(list.Name(0), u"two");
  EXPECT_EQ(reports, 2);
}

TEST_F(MBListPositions, MovesAtTheEndsDoNothing) {
  int changes = 0;
  list.AddObserver([&](TPubLst&) { ++changes; });
  list.MoveUp(0);
  list.MoveDown(2);
  list.Delete(3);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(list.Name(0), u"zero");
}

TEST(MBList, SaveLoadAndReloadAreIdentical) {
  TMBList list;
  list.AddMailBox(Box(u"Boss"));
  list.AddMailBox(Box(u"Friend \u00e4"));
  list.Item(0)->Numbers = {"+49", "+50"};
  list.Item(1)->Flags = "V34,INA:bbs.example,IBN:24554";
  TWinRegistry first;
  list.Save(first, TMBList::ListKey);

  TMBList loaded;
  EXPECT_TRUE(loaded.Load(first, TMBList::ListKey, true));
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Name(1), u"Friend \u00e4");
  EXPECT_EQ(loaded.Item(1)->Flags, "V34,INA:bbs.example,IBN:24554");
  TWinRegistry second;
  loaded.Save(second, TMBList::ListKey);
  EXPECT_EQ(first.ExportText(), second.ExportText());

  loaded.Delete(1);
  loaded.Save(second, TMBList::ListKey);
  EXPECT_FALSE(second.KeyExists("MailboxesW\\Mailbox2"));
}

TEST(MBList, LoadWithoutCountLeavesTheListAlone) {
  TWinRegistry store;
  TMBList list;
  list.AddMailBox(Box(u"kept"));
  EXPECT_FALSE(list.Load(store, TMBList::ListKey, true));
  EXPECT_EQ(list.Count(), 1);
}

TEST(MBList, LegacyFixtureMigratesHostEntries) {
  TWinRegistry store;
  store.ImportText(ReadFixture("legacy-uplinks-mailboxes.reg"));
  TMBList list;
  list.LoadConfigured(store);
  ASSERT_EQ(list.Count(), 2);
  const TMailBox& boss = *list.Item(0);
  EXPECT_EQ(list.Name(0), u"Boss");
  EXPECT_EQ(boss.Sysop, u"J\u00fcrgen");
  EXPECT_EQ(AddrToStr(boss.Address.Address()), "2:240/2188");
  EXPECT_EQ(boss.Numbers, std::vector<std::string>{"+49-30-1234567"});
  EXPECT_EQ(boss.Flags, "V34,X75,INA:boss.example ,IBN:24554,INA:telnet.example ,ITN:2323");
  EXPECT_EQ(boss.Filelist, "/home/point/files/boss.lst");
  EXPECT_EQ(boss.AreaIndicator, u"Area:");
  EXPECT_EQ(boss.AreaSize, 80);
  EXPECT_EQ(boss.AreaLine, 1);
  EXPECT_EQ(boss.AreaColumn, 5);
  EXPECT_EQ(list.Item(1)->Numbers, std::vector<std::string>{"friend.example"});

  list.Save(store, TMBList::ListKey);
  TMBList reloaded;
  reloaded.LoadConfigured(store);
  TWinRegistry first, second;
  list.Save(first, TMBList::ListKey);
  reloaded.Save(second, TMBList::ListKey);
  EXPECT_EQ(first.ExportText(), second.ExportText());
  EXPECT_EQ(reloaded.Item(0)->Flags, boss.Flags);  // the current form is not migrated twice
}

}  // namespace
