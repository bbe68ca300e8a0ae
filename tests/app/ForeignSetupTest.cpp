// Reading a point's binkd and crashmail configurations for the setup:
// the uplink's node line in its forms, the boss chosen among several
// nodes, crashmail's passwords and areas, and what is listed as not taken.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "app/ForeignSetup.h"

namespace {

TEST(ForeignSetup, TakesTheBossesNodeLineInItsForms) {
  struct Case {
    const char* Node;
    std::string Host, Port, Password;
  } cases[] = {
      {"node 2:5020/1042@fidonet hub.example.net:24555 secret", "hub.example.net", "24555", "secret"},
      {"node 2:5020/1042 -md -nr hub.example.net secret c", "hub.example.net", "", "secret"},
      {"node 2:5020/1042@fidonet hub.example.net,backup.example.net -", "hub.example.net", "", ""},
      {"node 2:5020/1042 * \"pass word\"", "", "", "pass word"},
      {"node 2:5020/1042 [2001:db8::1] secret", "[2001:db8::1]", "", "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Node);
    TTempDir dir;
    std::ofstream(dir.Path() / "binkd.cfg") << "# a point\naddress 2:5020/1042.7@fidonet 2:5020/1042.70\n"
                                            << "sysop \"Anna Point\"\nnode 2:5020/99 other.example.net nope\n"
                                            << c.Node << "\n";
    std::ostringstream err;
    const std::optional<TForeignSetup> setup = ReadForeignSetup((dir.Path() / "binkd.cfg").string(), "", err);
    ASSERT_TRUE(setup.has_value()) << err.str();
    EXPECT_EQ(setup->Own, (TFidoAddr{2, 5020, 1042, 7}));
    EXPECT_EQ(setup->Uplink, (TFidoAddr{2, 5020, 1042, 0}));
    EXPECT_EQ(setup->Name, "Anna Point");
    EXPECT_EQ(setup->Host, c.Host);
    EXPECT_EQ(setup->Port, c.Port);
    EXPECT_EQ(setup->Passwords.Session, c.Password);
    EXPECT_EQ(setup->NotTaken, (std::vector<std::string>{"binkd.cfg: node 2:5020/99"}));
  }
}

TEST(ForeignSetup, TakesCrashmailsPasswordsAndAreasAndRefusesAMissingFile) {
  TTempDir dir;
  std::ofstream(dir.Path() / "prefs") << "SYSOP \"Anna Point\"\nAKA 2:5020/1042.7\n"
                                      << "NODE 2:5020/1042 \"zip\" \"pkt\" AUTOADD\nAREAFIXINFO \"af\" \"A\" \"\" \"\"\n"
                                      << "NODE 2:5020/1042.3 \"\" \"\"\n"
                                      << "AREA \"BAD\" 2:5020/1042.7 MSG \"/bad\"\nAREA \"DEFAULT_A\" 2:5020/1042.7 JAM \"/d\"\n"
                                      << "AREA \"FIDO.TEST\" 2:5020/1042.7 JAM \"/f\" ; comment\n";
  std::ostringstream err;
  const std::optional<TForeignSetup> setup = ReadForeignSetup("", (dir.Path() / "prefs").string(), err);
  ASSERT_TRUE(setup.has_value()) << err.str();
  EXPECT_EQ(setup->Own, (TFidoAddr{2, 5020, 1042, 7}));
  EXPECT_EQ(setup->Uplink, (TFidoAddr{2, 5020, 1042, 0}));
  EXPECT_EQ(setup->Passwords.Packet, "pkt");
  EXPECT_EQ(setup->Passwords.AreaFix, "af");
  EXPECT_EQ(setup->AreaTags, (std::vector<std::string>{"FIDO.TEST"}));
  EXPECT_EQ(setup->NotTaken, (std::vector<std::string>{"prefs: NODE 2:5020/1042.3"}));

  std::ostringstream missing;
  EXPECT_FALSE(ReadForeignSetup((dir.Path() / "none").string(), "", missing).has_value());
  EXPECT_NE(missing.str().find("none"), std::string::npos);
}

}  // namespace
