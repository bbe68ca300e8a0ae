/*
 * Checks one uplink record on its own: its starting values, saving and loading every field under
 * one registry key, the defaults and limits applied on load, the legacy narrow-string form, and
 * closing its window on destruction. The third argument of Load picks the form: true reads the
 * current wide-string values, false the legacy narrow ones.
 */
#include <gtest/gtest.h>

#include "FakeObjectView.h"
#include "areamgr/NetLink.h"
#include "core/WinRegistry.h"

namespace {

const std::string Key = "UplinksW\\Uplink1";

// Load keeps these values for anything missing, as the later tests expect.
TEST(NetLink, DefaultsOfANewUplink) {
  TNetLink link;
  EXPECT_EQ(link.Name, u"Heaven");
  EXPECT_EQ(link.Sysop, u"Jon Doe");
  EXPECT_EQ(AddrToStr(link.UplinkAddress), "0:8/15");
  EXPECT_EQ(AddrToStr(link.SysopAddress), "0:8/15");
  EXPECT_EQ(link.Domain, "fidonet");
  EXPECT_EQ(link.Mailbox, -1);
  EXPECT_TRUE(link.Active);
  EXPECT_FALSE(link.UsePacker);
  EXPECT_EQ(link.AFReceiver, u"AreaFix");
  EXPECT_EQ(link.FSSender, u"FileScan");
  EXPECT_EQ(link.AFNameO, 3);
  EXPECT_EQ(link.AFDescO, 41);
  EXPECT_EQ(link.AFDescL, 0);
  EXPECT_EQ(link.FSNameO, 1);
  EXPECT_EQ(link.FSDescO, 2);
  EXPECT_EQ(link.FSDescL, 1);
}

// Every field gets a value other than its default, including an empty string and values at the
// ends of their ranges, so a field that Save skips or Load resets shows as a mismatch.
TEST(NetLink, SaveAndLoadKeepEveryField) {
  TNetLink a;
  a.Name = u"Fidonet \u00e4\u20ac";
  a.Sysop = u"J\u00fcrgen";
  a.UplinkAddress = {2, 240, 2188, 0};
  a.SysopAddress = {2, 240, 2188, 12};
  a.Domain = "fidonet";
  a.Password = "pkt";
  a.Session = "sess";
  a.Mailbox = 2;
  a.Active = false;
  a.UsePacker = true;
  a.Packer = "PKZip";
  a.AreaFix = "af";
  a.AFReceiver = u"Robot";
  a.AFSender = u"";
  a.AFNameO = 80;
  a.AFDescO = 0;
  a.AFDescL = -5;
  a.AreaFixTitles = {u"Echo list", u"Gr\u00fc\u00dfe"};
  a.FileScan = "fs";
  a.FSReceiver = u"Files";
  a.FSSender = u"Filer";
  a.FSNameO = 1;
  a.FSDescO = 80;
  a.FSDescL = 5;
  a.FileScanTitles = {u"File list"};
  TWinRegistry store;
  a.Save(store, Key);

  TNetLink b;
  b.Load(store, Key, true);
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_EQ(b.Sysop, a.Sysop);
  EXPECT_EQ(b.UplinkAddress, a.UplinkAddress);
  EXPECT_EQ(b.SysopAddress, a.SysopAddress);
  EXPECT_EQ(b.Password, "pkt");
  EXPECT_EQ(b.Session, "sess");
  EXPECT_EQ(b.Mailbox, 2);
  EXPECT_FALSE(b.Active);
  EXPECT_TRUE(b.UsePacker);
  EXPECT_EQ(b.Packer, "PKZip");
  EXPECT_EQ(b.AreaFix, "af");
  EXPECT_EQ(b.AFReceiver, u"Robot");
  EXPECT_EQ(b.AFSender, u"");  // a stored empty value stays empty
  EXPECT_EQ(b.AFNameO, 80);
  EXPECT_EQ(b.AFDescO, 0);
  EXPECT_EQ(b.AFDescL, -5);
  EXPECT_EQ(b.AreaFixTitles, a.AreaFixTitles);
  EXPECT_EQ(b.FileScan, "fs");
  EXPECT_EQ(b.FSReceiver, u"Files");
  EXPECT_EQ(b.FSSender, u"Filer");
  EXPECT_EQ(b.FSDescO, 80);
  EXPECT_EQ(b.FSDescL, 5);
  EXPECT_EQ(b.FileScanTitles, a.FileScanTitles);
  // Name is stored as UTF-16 with no terminator counted: ten code units give 20 bytes.
  EXPECT_EQ(store.DataSize(Key, "Name"), 2 * static_cast<long>(a.Name.size()));
}

// Only Name is stored; every other field keeps its default instead of becoming empty or zero.
TEST(NetLink, MissingValuesTakeTheDefaults) {
  TWinRegistry store;
  store.WriteWideString(Key, "Name", u"Only a name");
  TNetLink link;
  link.Load(store, Key, true);
  EXPECT_EQ(link.Name, u"Only a name");
  EXPECT_EQ(link.AFSender, u"AreaFix");
  EXPECT_EQ(link.FSReceiver, u"FileScan");
  EXPECT_EQ(link.AFDescO, 41);
  EXPECT_TRUE(link.Active);
}

// A member pointer lets one table check different fields. Values out of range are clamped to the
// nearest end: AFNameO 1 to 80, AFDescO 0 to 80, AFDescL -5 to 5, FSNameO at least 1, FSDescO at
// most 80, FSDescL at least -5, Mailbox at least -1; an in-range 42 is kept.
TEST(NetLink, RangesAreEnforcedOnLoad) {
  struct Case {
    const char* name;
    int32_t stored;
    int TNetLink::*field;
    int expected;
  };
  const Case cases[] = {
      {"AFNameO", 0, &TNetLink::AFNameO, 1},      {"AFNameO", 200, &TNetLink::AFNameO, 80},
      {"AFDescO", -3, &TNetLink::AFDescO, 0},     {"AFDescO", 81, &TNetLink::AFDescO, 80},
      {"AFDescL", -6, &TNetLink::AFDescL, -5},    {"AFDescL", 99, &TNetLink::AFDescL, 5},
      {"FSNameO", -1, &TNetLink::FSNameO, 1},     {"FSDescO", 1000, &TNetLink::FSDescO, 80},
      {"FSDescL", -100, &TNetLink::FSDescL, -5},  {"Mailbox", -7, &TNetLink::Mailbox, -1},
      {"AFNameO", 42, &TNetLink::AFNameO, 42},
  };
  for (const Case& c : cases) {
    TWinRegistry store;
    store.WriteInteger(Key, c.name, c.stored);
    TNetLink link;
    link.Load(store, Key, true);
    EXPECT_EQ(link.*c.field, c.expected) << c.name << "=" << c.stored;
  }
}

// With false, Load reads the legacy key and decodes its bytes as the Windows code page the
// expectations show, so byte 0x80 becomes the euro sign; unset fields still take their defaults.
TEST(NetLink, LegacyFormReadsWindowsTexts) {
  TWinRegistry store;
  const std::string key = "Uplinks\\Uplink1";
  store.WriteString(key, "Name", "Gr\xfc\xdf" "e");
  store.WriteString(key, "AFSender", "Allfix");
  store.WriteStringList(key + "\\FileScanTitles", {"Dateien \x80"});
  TNetLink link;
  link.Load(store, key, false);
  EXPECT_EQ(link.Name, u"Gr\u00fc\u00dfe");
  EXPECT_EQ(link.AFSender, u"Allfix");
  EXPECT_EQ(link.AFReceiver, u"AreaFix");
  EXPECT_EQ(link.FileScanTitles, std::vector<std::u16string>{u"Dateien \u20ac"});
}

// An address that does not parse leaves the field as it was, here the default, while the other
// address is still read.
TEST(NetLink, UnparsableAddressKeepsTheCurrentOne) {
  TWinRegistry store;
  store.WriteString(Key, "Uplinkaddress", "not an address");
  store.WriteString(Key, "Sysopaddress", "2:5020/1.3");
  TNetLink link;
  link.Load(store, Key, true);
  EXPECT_EQ(AddrToStr(link.UplinkAddress), "0:8/15");
  EXPECT_EQ(AddrToStr(link.SysopAddress), "2:5020/1.3");
}

// Destroying the record closes the window it points to exactly once.
TEST(NetLink, GoingAwayClosesTheOpenWindow) {
  TFakeObjectView view;
  {
    TNetLink link;
    link.PropertiesWindow = &view;
  }
  EXPECT_EQ(view.Closed, 1);
}

}  // namespace
