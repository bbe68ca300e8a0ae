#include <gtest/gtest.h>

#include <filesystem>

#include "core/Log.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(Settings, DefaultsOfAnEmptyStore) {
  TTempDir dir;
  TWinRegistry reg;
  TSettings s;
  s.LoadTosser(reg);
  s.LoadPaths(reg, dir.Path().string() + "/");
  s.LoadNames(reg);
  s.LoadDisplay(reg);
  s.LoadReport(reg);
  s.LoadLanguage(reg);
  EXPECT_EQ(s.Zone, 2);
  EXPECT_EQ(s.AutoImport, 1);
  EXPECT_EQ(s.Language, "Deutsch");
  EXPECT_EQ(s.DefaultMsgEncoding, 2);
  EXPECT_TRUE(s.FLANSI);
  EXPECT_EQ(s.XQuoteCol, 0xFF00000Du);
  EXPECT_EQ(s.XKludgeCol, 0xFF000011u);
  EXPECT_TRUE(s.ReportImport && s.ReportExport && s.ReportProcess && s.ReportMailer);
  EXPECT_TRUE(s.Names.empty());
  EXPECT_EQ(s.Inbound, dir.Path().string() + "/Inbound/");
  EXPECT_EQ(s.Messagebase, dir.Path().string() + "/Msgbase/");
  for (const char* sub : {"Inbound", "Outbound", "DistribNL", "HBNL", "Filebase", "Msgbase"})
    EXPECT_TRUE(fs::is_directory(dir.Path() / sub)) << sub;
}

TEST(Settings, DirectoryValuesAreNormalised) {
  TTempDir dir;
  const std::string base = dir.Path().string();
  struct Case {
    std::string stored, expected;
  } cases[] = {
      {base + "/a/", base + "/a/"},
      {base + "/b", base + "/b/"},
      {base + "/c/d/e", base + "/c/d/e/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TWinRegistry reg;
    reg.WriteString("Paths", "Inbound", c.stored);
    TSettings s;
    s.LoadPaths(reg, base + "/");
    EXPECT_EQ(s.Inbound, c.expected) << c.stored;
    if (!c.expected.empty()) {
      EXPECT_TRUE(fs::is_directory(c.expected));
    }
    TWinRegistry out;
    s.SavePaths(out);
    EXPECT_EQ(out.ReadString("Paths", "Inbound", "?"), c.expected);
  }
}

TEST(Settings, LegacyEncodingAndMaskedIdentifier) {
  struct Case {
    bool hasNew;
    int32_t newValue;
    bool hasLegacy;
    int32_t legacy;
    int32_t expected;
  } cases[] = {
      {true, 5, true, 0, 5},        {true, 0x80 | 4, false, 0, 4}, {false, 0, true, 0, 2},
      {false, 0, true, 5, 7},       {false, 0, true, 6, 2},        {false, 0, true, -1, 2},
      {false, 0, false, 0, 2},
  };
  for (const auto& c : cases) {
    TWinRegistry reg;
    if (c.hasNew) reg.WriteInteger("Display", "DefaultMsgEncoding", c.newValue);
    if (c.hasLegacy) reg.WriteInteger("Display", "DefaultEncoding", c.legacy);
    TSettings s;
    s.LoadDisplay(reg);
    EXPECT_EQ(s.DefaultMsgEncoding, c.expected) << c.newValue << " " << c.legacy;
  }
}

TEST(Settings, NamesSkipMarkerAndMissingItemsReadSysop) {
  TWinRegistry reg;
  reg.WriteInteger("Names", "Count", 3);
  reg.WriteString("Names", "Name1", "Jo Point");
  reg.WriteString("Names", "Name2", "SysopNames");
  TSettings s;
  s.LoadNames(reg);
  EXPECT_EQ(s.Names, (std::vector<std::string>{"Jo Point", "Sysop"}));

  s.Names = {"Only"};
  s.SaveNames(reg);
  EXPECT_EQ(reg.ReadInteger("Names", "Count", 0), 1);
  EXPECT_FALSE(reg.ValueExists("Names", "Name2"));
}

TEST(Settings, OutOfRangeOrWrongKindReadsDefaultAndIsLogged) {
  std::vector<std::string> lines;
  auto previous = SetLogSink([&](TLogLevel, const std::string& t) { lines.push_back(t); });
  TWinRegistry reg;
  reg.WriteInteger("Tosser", "Dupes", 7);
  reg.WriteString("Tosser", "Optimize", "3");
  reg.WriteInteger("Tosser", "OnNewArea", 1);
  TSettings s;
  s.LoadTosser(reg);
  SetLogSink(previous);
  EXPECT_EQ(s.Dupes, 0);
  EXPECT_EQ(s.Optimize, 0);
  EXPECT_EQ(s.OnNewArea, 1);
  EXPECT_GE(lines.size(), 2u);
}

TEST(Settings, EveryGroupRoundTrips) {
  TTempDir dir;
  TSettings a;
  a.Language = "English";
  a.DefaultMsgEncoding = 9;
  a.FLANSI = false;
  a.XBGCol = 0x00112233;
  a.Names = {"A", "B"};
  a.MailreaderFont = {"Terminus", 12, 204, 5};
  a.ReportMailer = false;
  a.Diff = 1;
  a.Zone = 21;
  a.Maintain = 3;
  a.GatewayEnabled = true;
  a.GatewayAddress = "2:292/875";
  a.GatewayName = "UUCP";
  a.LoadPaths(TWinRegistry(), dir.Path().string() + "/");
  TWinRegistry reg;
  a.SaveDisplayLanguage(reg);
  a.SaveNames(reg);
  a.SaveFonts(reg);
  a.SavePaths(reg);
  a.SaveReport(reg);
  a.SaveAutomatic(reg);
  a.SaveTosser(reg);
  a.SaveDisplayColours(reg);
  a.SaveGateway(reg);
  TSettings b;
  b.LoadTosser(reg);
  b.LoadPaths(reg, "/nonexistent/");
  b.LoadGateway(reg);
  b.LoadFonts(reg);
  b.LoadNames(reg);
  b.LoadAutomatic(reg);
  b.LoadDisplay(reg);
  b.LoadReport(reg);
  b.LoadLanguage(reg);
  EXPECT_EQ(b.Language, "English");
  EXPECT_EQ(b.DefaultMsgEncoding, 9);
  EXPECT_FALSE(b.FLANSI);
  EXPECT_EQ(b.XBGCol, 0x00112233u);
  EXPECT_EQ(b.Names, a.Names);
  EXPECT_EQ(b.MailreaderFont.Name, "Terminus");
  EXPECT_EQ(b.MailreaderFont.Charset, 204);
  EXPECT_EQ(b.MailreaderFont.Style, 5);
  EXPECT_FALSE(b.ReportMailer);
  EXPECT_EQ(b.Diff, 1);
  EXPECT_EQ(b.Zone, 21);
  EXPECT_EQ(b.Maintain, 3);
  EXPECT_EQ(b.Outbound, a.Outbound);
  EXPECT_TRUE(b.GatewayEnabled);
  EXPECT_EQ(b.GatewayAddress, "2:292/875");
  EXPECT_EQ(b.GatewayName, "UUCP");
}
