// The mailer configuration: defaults from the sysop's name, the store
// round trip with its dial translations, device choice by node flags and
// the device flags of the identification.
#include <gtest/gtest.h>

#include "core/WinRegistry.h"
#include "mailer/MailerCfg.h"

namespace {

TEST(MailerCfg, DefaultsFollowTheFirstSysopName) {
  struct Case {
    std::string sysop, name, expectedSysop;
  } cases[] = {{"", "Dr.'s Point", "Dr. No"}, {"Jane Roe", "Jane's Point", "Jane Roe"}};
  for (const Case& c : cases) {
    TWinRegistry store;
    TMailerCfg cfg;
    cfg.Load(store, TMailerCfg::Key, c.sysop);
    EXPECT_EQ(cfg.Name, c.name);
    EXPECT_EQ(cfg.Sysop, c.expectedSysop);
    EXPECT_EQ(cfg.ReDials, 0);
    EXPECT_EQ(cfg.ReDialWait, 30);
    EXPECT_TRUE(cfg.SendDummy && cfg.ZedZap && cfg.Hydra);
    EXPECT_EQ(cfg.Location, "-Unpublished-");
    EXPECT_EQ(cfg.Phone, "-Unpublished-");
    EXPECT_TRUE(cfg.DeviceNames.empty() && cfg.DialTrans.empty());
  }
}

TEST(MailerCfg, SavedValuesLoadBackAndAShorterDialListLeavesNothingBehind) {
  TWinRegistry store;
  TMailerCfg cfg;
  cfg.ReDials = 2;
  cfg.ReDialWait = 5;
  cfg.SendDummy = false;
  cfg.Name = "Loop Point";
  cfg.Hydra = false;
  cfg.DeviceNames = {"ISDN", "Modem"};
  cfg.DeviceFlags = {"X75", "V34,V32b"};
  cfg.DialTrans = {"0049 +49", "00 +", "0 +4930"};
  cfg.Save(store, TMailerCfg::Key);
  EXPECT_EQ(store.ReadInteger("DialTrans", "Count", 0), 3);
  EXPECT_EQ(store.ReadString("DialTrans", "DialTrans2", ""), "00 +");

  TMailerCfg loaded;
  loaded.Load(store, TMailerCfg::Key, "Someone Else");
  EXPECT_EQ(loaded.ReDials, 2);
  EXPECT_EQ(loaded.ReDialWait, 5);
  EXPECT_FALSE(loaded.SendDummy);
  EXPECT_FALSE(loaded.Hydra);
  EXPECT_EQ(loaded.Name, "Loop Point");
  EXPECT_EQ(loaded.DeviceNames, cfg.DeviceNames);
  EXPECT_EQ(loaded.DeviceFlags, cfg.DeviceFlags);
  EXPECT_EQ(loaded.DialTrans, cfg.DialTrans);

  loaded.DialTrans = {"0049 +49"};
  loaded.Save(store, TMailerCfg::Key);
  EXPECT_FALSE(store.ValueExists("DialTrans", "DialTrans2"));
  TMailerCfg again;
  again.Load(store, TMailerCfg::Key, "");
  EXPECT_EQ(again.DialTrans, std::vector<std::string>{"0049 +49"});
}

TEST(MailerCfg, TranslateNumberUsesTheFirstMatchingRuleOnly) {
  TMailerCfg cfg;
  cfg.DialTrans = {"0049 +49", "00 +", "   ", "0 +4930"};
  struct Case {
    std::string number, dialled;
  } cases[] = {{"0049301234", "+49301234"}, {"0033123", "+33123"}, {"0301234", "+4930301234"},
               {"+49301234", "+49301234"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(cfg.TranslateNumber(c.number), c.dialled) << c.number;
}

TEST(MailerCfg, FindDeviceCompletesTheNodeFlagsAndKeepsTheDeviceOrder) {
  TMailerCfg cfg;
  cfg.DeviceNames = {"ISDN", "Fast", "Slow"};
  cfg.DeviceFlags = {"X75", "V34,V32b", "v32"};
  struct Case {
    std::string nodeFlags, device;
  } cases[] = {
      {"V32T", "Fast"},     // completed by V32b
      {"CM,V32B", "Fast"},  // V32B is V32b whatever the case; Fast comes before Slow
      {"x75,V34", "ISDN"},  // the first configured device wins
      {"V32", "Slow"},
      {"ZYX", "Fast"},      // completed by V32b
      {"H16", ""},          // H14, HST, MNP and V42b: no device has them
      {"CM,XA", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cfg.FindDevice(c.nodeFlags), c.device) << c.nodeFlags;
}

TEST(MailerCfg, AllDeviceFlagsAreSortedWithDuplicatesKept) {
  TMailerCfg cfg;
  cfg.DeviceNames = {"A", "B", "C"};
  cfg.DeviceFlags = {"X75", "V34,V32b", ",V34,"};
  EXPECT_EQ(cfg.AllDeviceFlags(), "V32b,V34,V34,X75");
  cfg.DeviceFlags = {"X75", "V34,V32b", ""};
  EXPECT_EQ(cfg.AllDeviceFlags(), "V32b,V34,X75");
}

}  // namespace
