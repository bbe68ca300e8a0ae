#include <gtest/gtest.h>

#include "FakeObjectView.h"
#include "core/WinRegistry.h"
#include "mailer/MailBox.h"

namespace {

const std::string Key = "MailboxesW\\Mailbox1";

TEST(MailBox, DefaultsOfANewMailbox) {
  TMailBox box;
  EXPECT_EQ(box.Name, u"Unbenannt");
  EXPECT_EQ(box.Sysop, u"Jon Doe");
  EXPECT_EQ(AddrToStr(box.Address.Address()), "0:8/15");
  EXPECT_TRUE(box.Numbers.empty());
  EXPECT_TRUE(box.Flags.empty());
}

TEST(MailBox, SaveAndLoadKeepEveryField) {
  TMailBox a;
  a.Name = u"Boss \u00e4";
  a.Sysop = u"J\u00fcrgen";
  a.Filelist = "/home/p/boss.lst";
  a.Numbers = {"+49-30-1", "+49-30-2"};
  a.Address.SetAsString("2:240/2188");
  a.AreaIndicator = u"Area:";
  a.Flags = "V34,INA:bbs.example,IBN:24554";
  a.AreaSize = 12;
  a.AreaColumn = 3;
  a.AreaLine = -1;
  TWinRegistry store;
  a.Save(store, Key);
  EXPECT_EQ(store.ReadInteger(Key, "NumberCount", 0), 2);
  EXPECT_EQ(store.ReadString(Key, "Number2", ""), "+49-30-2");

  TMailBox b;
  b.Load(store, Key, true);
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_EQ(b.Sysop, a.Sysop);
  EXPECT_EQ(b.Filelist, a.Filelist);
  EXPECT_EQ(b.Numbers, a.Numbers);
  EXPECT_EQ(b.Address.Address(), a.Address.Address());
  EXPECT_EQ(b.AreaIndicator, a.AreaIndicator);
  EXPECT_EQ(b.Flags, a.Flags);
  EXPECT_EQ(b.AreaSize, 12);
  EXPECT_EQ(b.AreaColumn, 3);
  EXPECT_EQ(b.AreaLine, -1);

  b.Numbers = {"+1"};
  b.Save(store, Key);
  EXPECT_FALSE(store.ValueExists(Key, "Number2"));
}

TEST(MailBox, NumbersAreTrimmedAndEmptyOnesLeftOut) {
  TWinRegistry store;
  store.WriteInteger(Key, "NumberCount", 4);
  store.WriteString(Key, "Number1", " \t+49 30 1\r\n");
  store.WriteString(Key, "Number2", "   ");
  store.WriteString(Key, "Number4", "0815");
  TMailBox box;
  box.Load(store, Key, true);
  EXPECT_EQ(box.Numbers, (std::vector<std::string>{"+49 30 1", "0815"}));
}

TEST(MailBox, RangesAreEnforcedOnLoad) {
  TWinRegistry store;
  store.WriteInteger(Key, "AreaSize", 81);
  store.WriteInteger(Key, "AreaColumn", -4);
  store.WriteInteger(Key, "AreaLine", 1000);
  TMailBox box;
  box.Load(store, Key, true);
  EXPECT_EQ(box.AreaSize, TMailBox::MaxAreaSize);
  EXPECT_EQ(box.AreaColumn, TMailBox::MinAreaColumn);
  EXPECT_EQ(box.AreaLine, TMailBox::MaxAreaLine);
}

TEST(MailBox, LegacyHostEntriesBecomeFlags) {
  const struct {
    const char* entry;
    const char* flags;
  } cases[] = {
      {"host.example [IBN]", "INA:host.example ,IBN:24554"},
      {"host.example [ifc]", "INA:host.example ,IFC:60179"},
      {"host.example [ITN:2323]", "INA:host.example ,ITN:2323"},
      {"host.example [IBN:24555] x", "INA:host.example  x,IBN:24555"},
      {"host.example [IBN:abc]", "INA:host.example ,IBN:24554"},
      {"host.example [IBN:99999]", "INA:host.example ,IBN:24554"},
      {"host.example [IBN", "INA:host.example ,IBN:24554"},
      {"host.example [IFC] [IBN]", "INA:host.example [IFC] ,IBN:24554"},
      {"friend.example", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LegacyHostEntryToFlags(c.entry), c.flags) << c.entry;
}

TEST(MailBox, LegacyFormMovesHostsFromNumbersToFlags) {
  TWinRegistry store;
  const std::string key = "Mailboxes\\Mailbox1";
  store.WriteString(key, "Name", "M\xfcller");
  store.WriteString(key, "Flags", "V34");
  store.WriteInteger(key, "NumberCount", 3);
  store.WriteString(key, "Number1", "+49-30-1");
  store.WriteString(key, "Number2", "host.example [IBN]");
  store.WriteString(key, "Number3", "plain.example");
  TMailBox box;
  box.Load(store, key, false);
  EXPECT_EQ(box.Name, u"M\u00fcller");
  EXPECT_EQ(box.Flags, "V34,INA:host.example ,IBN:24554");
  EXPECT_EQ(box.Numbers, (std::vector<std::string>{"+49-30-1", "plain.example"}));
}

TEST(MailBox, AssignCopiesAllButTheFlagsAndRefreshesTheWindow) {
  TMailBox source;
  source.Name = u"Copy";
  source.Sysop = u"Sysop";
  source.Filelist = "/f";
  source.Numbers = {"1"};
  source.Address.SetAsString("2:2/2");
  source.AreaIndicator = u"I";
  source.AreaSize = 1;
  source.AreaColumn = 2;
  source.AreaLine = 3;
  source.Flags = "V34";
  TFakeObjectView view;
  {
    TMailBox box;
    box.Flags = "X75";
    box.PropertiesWindow = &view;
    box.Assign(source);
    EXPECT_EQ(box.Name, u"Copy");
    EXPECT_EQ(box.Sysop, u"Sysop");
    EXPECT_EQ(box.Filelist, "/f");
    EXPECT_EQ(box.Numbers, source.Numbers);
    EXPECT_EQ(AddrToStr(box.Address.Address()), "2:2/2");
    EXPECT_EQ(box.AreaIndicator, u"I");
    EXPECT_EQ(box.AreaSize + box.AreaColumn + box.AreaLine, 6);
    EXPECT_EQ(box.Flags, "X75");
    EXPECT_EQ(view.Refreshed, 1);
  }
  EXPECT_EQ(view.Closed, 1);
}

}  // namespace
