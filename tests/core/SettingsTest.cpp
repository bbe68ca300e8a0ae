/*
 * Checks how TSettings reads and writes its groups of values through a TWinRegistry store. Each
 * Load call fills fields from the store or falls back to defaults, and each Save call writes them
 * back. LoadPaths also resolves directories against a profile base and creates them on disk. Tests
 * that replace the log sink or the LC_ALL variable restore them before leaving, because both are
 * process-wide.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/Language.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "TempDir.h"

namespace fs = std::filesystem;

// The base is passed with a trailing slash, so a default is the base plus the name plus a slash,
// such as base + Inbound/. The loop at the end checks that each default directory was really
// created, not only named.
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
  EXPECT_EQ(s.Language, LanguageForLocale()) << "a profile before its first start";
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

// The first start guesses the language from the locale and stores it; from
// then on the stored choice holds whatever the locale, and a store that came
// with one (an imported configuration) is never guessed for.
TEST(Settings, TheFirstStartStoresTheLocaleLanguageOnce) {
  // A null getenv result means LC_ALL was unset, so the end of the test unsets it again instead of
  // writing an empty value.
  const char* old = std::getenv("LC_ALL");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  TWinRegistry fresh, imported;
  imported.WriteString("Display", "Language", "Deutsch");

  // StoreFirstLanguage returns true only when it wrote a value. The fresh store gets the C-locale
  // guess, English, while the imported store keeps its German entry.
  setenv("LC_ALL", "C", 1);
  EXPECT_FALSE(StoredLanguage(fresh));
  EXPECT_TRUE(StoreFirstLanguage(fresh));
  EXPECT_FALSE(StoreFirstLanguage(imported));
  // A locale change after the first start must leave the stored English in place.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_FALSE(StoreFirstLanguage(fresh));
  // LoadLanguage takes the stored value for both stores, whatever the current locale says.
  for (TWinRegistry* reg : {&fresh, &imported}) {
    TSettings s;
    s.LoadLanguage(*reg);
    EXPECT_EQ(s.Language, StoredLanguage(*reg));
  }
  EXPECT_EQ(StoredLanguage(fresh), "English");
  EXPECT_EQ(StoredLanguage(imported), "Deutsch");

  if (saved) setenv("LC_ALL", saved->c_str(), 1); else unsetenv("LC_ALL");
}

// Each case writes one Inbound value, or none, loads it against base, and checks the resolved
// directory, that it exists, the number of warnings and what SavePaths writes back.
TEST(Settings, DirectoryValuesResolveInsideTheProfileAndAreStoredAsWritten) {
  TTempDir dir, other;
  const std::string base = dir.Path().string() + "/", elsewhere = other.Path().string();
  // stored is what the store holds, dir is the path LoadPaths must produce, storedBack is what
  // SavePaths writes, and warned says whether exactly one warning is logged.
  struct Case {
    std::optional<std::string> stored;  // nullopt: no value in the store
    std::string dir, storedBack;
    bool warned;
  } cases[] = {
      {std::nullopt, base + "Inbound/", "Inbound/", false},
      {"", base + "Inbound/", "", false},
      {"a/", base + "a/", "a/", false},
      {"b", base + "b/", "b/", false},
      {"c/./d/e", base + "c/d/e/", "c/./d/e/", false},
      {elsewhere + "/x", elsewhere + "/x/", elsewhere + "/x/", false},
      {elsewhere + "/y/", elsewhere + "/y/", elsewhere + "/y/", false},
      // The absolute default of earlier versions becomes relative.
      {base + "Inbound", base + "Inbound/", "Inbound/", false},
      {"C:\\Harbinet\\Inbound\\", base + "Inbound/", "Inbound/", true},
      {"\\\\server\\share\\..\\In", base + "server/share/In/", "server/share/In/", true},
  };
  // Traces: a missing value and an empty value both resolve to base/Inbound/, yet only the missing
  // one is written back as Inbound/, while the empty one stays empty. c/./d/e resolves to
  // base/c/d/e/ but is written back as written, with only the slash added. In the UNC value the
  // leading backslashes and the .. component are dropped, giving server/share/In/.
  for (const auto& c : cases) {
    // Each failure is labelled with the stored value, or (none) when the store held nothing.
    SCOPED_TRACE(c.stored.value_or("(none)"));
    std::vector<std::string> warnings;
    // SetLogSink returns the sink it replaces; restoring it right after LoadPaths keeps later log
    // lines out of warnings.
    auto previous = SetLogSink([&](TLogLevel, const std::string& t) { warnings.push_back(t); });
    TWinRegistry reg;
    if (c.stored) reg.WriteString("Paths", "Inbound", *c.stored);
    TSettings s;
    s.LoadPaths(reg, base);
    SetLogSink(previous);
    EXPECT_EQ(s.Inbound, c.dir);
    EXPECT_TRUE(fs::is_directory(c.dir));
    EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      // The warning must quote the Windows value as stored, followed by the directory used in its
      // place.
      EXPECT_NE(warnings[0].find(*c.stored + "; using " + c.dir), std::string::npos) << warnings[0];
    }
    // A fresh store shows exactly what SavePaths writes, with ? marking an absent value.
    TWinRegistry out;
    s.SavePaths(out);
    EXPECT_EQ(out.ReadString("Paths", "Inbound", "?"), c.storedBack);
  }

  // A directory changed during the run is stored as it is now.
  TWinRegistry reg;
  reg.WriteString("Paths", "Inbound", "in");
  TSettings s;
  s.LoadPaths(reg, base);
  s.Inbound = elsewhere + "/new/";
  s.SavePaths(reg);
  EXPECT_EQ(reg.ReadString("Paths", "Inbound", "?"), elsewhere + "/new/");
}

// MapWindowsPaths rewrites Windows-style values in Paths to relative paths, writes them back into
// the store and returns one entry per changed value. In the first case the Inbound value names the
// old program directory. Values below it lose that prefix, even in other letter case as in the
// msgbase value, and HBLists, naming the directory itself, becomes ./. Outbound on another drive
// keeps its directories, .. components are dropped, and the POSIX FTSLists value is not in the
// result.
TEST(Settings, WindowsPathsMapIntoTheProfileBelowTheOldProgramDirectory) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::pair<std::string, std::string>> mapped;
  } cases[] = {
      {{{"Inbound", "C:\\Harbinet\\Inbound\\"},
        {"Outbound", "D:\\Mail\\Out"},
        {"FTSLists", "/home/jo/nodelists/"},
        {"HBLists", "C:\\Harbinet\\"},
        {"Filebase", "C:\\..\\..\\etc\\Files\\"},
        {"Messagebase", "c:\\HARBINET\\msgbase"}},
       {{"Inbound", "Inbound/"}, {"Outbound", "Mail/Out/"}, {"HBLists", "./"}, {"Filebase", "etc/Files/"},
        {"Messagebase", "msgbase/"}}},
      // No value names its default directory: only the drive is dropped.
      {{{"Inbound", "E:\\Fido\\In\\"}, {"Outbound", "\\Out"}}, {{"Inbound", "Fido/In/"}, {"Outbound", "Out/"}}},
  };
  for (const auto& c : cases) {
    TWinRegistry reg;
    for (const auto& [name, value] : c.stored) reg.WriteString("Paths", name, value);
    std::vector<std::pair<std::string, std::string>> mapped;
    // Each returned entry must already be in the store, and WindowsPathsOf must then find no
    // Windows value left.
    for (const TMappedPath& m : MapWindowsPaths(reg)) {
      mapped.emplace_back(m.Name, m.To);
      EXPECT_EQ(reg.ReadString("Paths", m.Name, "?"), m.To);
    }
    EXPECT_EQ(mapped, c.mapped);
    EXPECT_TRUE(WindowsPathsOf(reg).empty());
  }
}

// Traced results: DefaultMsgEncoding wins over the legacy DefaultEncoding, and its 0x80 bit is
// masked off, so 0x84 reads as 4. Without it, legacy 5 reads as 7, while legacy 0, 6, -1 and a
// missing value all read as the default 2.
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

// Count says four items: Name2 holds the marker and is skipped, and the missing Name3 reads as
// Sysop, so three names remain.
TEST(Settings, NamesSkipMarkerAndMissingItemsReadSysop) {
  TWinRegistry reg;
  reg.WriteInteger("Names", "Count", 4);
  reg.WriteString("Names", "Name1", "Jo Point");
  reg.WriteString("Names", "Name2", "SysopNames");
  reg.WriteString("Names", "Name4", "Jo Sysop");
  TSettings s;
  s.LoadNames(reg);
  EXPECT_EQ(s.Names, (std::vector<std::string>{"Jo Point", "Sysop", "Jo Sysop"}));

  // Saving fewer names rewrites Count and removes entries above it, such as the old Name2.
  s.Names = {"Only"};
  s.SaveNames(reg);
  EXPECT_EQ(reg.ReadInteger("Names", "Count", 0), 1);
  EXPECT_FALSE(reg.ValueExists("Names", "Name2"));
}

// Dupes 7 is outside its range and Optimize is stored as a string instead of an integer. Both fall
// back to 0 and each logs a line, while the valid OnNewArea is kept.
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

// The Save calls run in one order and the Load calls in another, so each group must read back
// independently of the others.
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
  // LoadPaths on an empty store fills every directory field with its default under the profile,
  // giving SavePaths values to write.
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
  b.LoadPaths(reg, dir.Path().string() + "/");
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
