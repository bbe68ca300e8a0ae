// "harbinet areafix" in real processes: the AreaFix netmail is stored for
// the uplink's robot with the password as its subject (which the output
// never shows), the orders are marked and stored, new echo areas are
// created, and "harbinet scan" sends the netmail.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "outbound/FlowFile.h"
#include "tosser/PktReader.h"

namespace fs = std::filesystem;

namespace {
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The point profile with the AreaFix password "afpw".
void CreateProfile(const fs::path& home) {
  CreatePointProfile(home);
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TLinkList links;
  links.Load(store);
  links.Item(0)->AreaFix = "afpw";
  links.Save(store);
  store.Save(home / "harbinet.reg");
}
}  // namespace

TEST(AreafixCommand, QueuesTheNetmailMarksOrdersCreatesAreasAndScanSendsIt) {
  TTempDir home;
  CreateProfile(home.Path());
  TProcessResult run = Harbinet(home.Path(), {"areafix", "+test.one", "%Query", "-TEST.TWO", "%list", "%RESCAN",
                                              "%unlinked", "%HELP", "%PAUSE", "%RESUME"});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out,
            "AreaFix-Netmail an AreaFix bei 2:240/5853 (<Neue Verbindung>) gespeichert:\n"
            "  +TEST.ONE\n  -TEST.TWO\n  %Query\n  %RESCAN\n  %unlinked\n  %HELP\n  %PAUSE\n  %RESUME\n  %LIST\n"
            "Area TEST.ONE angelegt\n");
  EXPECT_FALSE(Has(run.Out + run.Err, "afpw"));
  EXPECT_EQ(ReadBytes(home.Path() / "Msgbase" / "2.240.5853.0.EchoAreas"),
            "\xEF\xBB\xBF* TEST.ONE \r\n. TEST.TWO \r\n");
  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  EXPECT_TRUE(Has(list.Out, "TEST.ONE")) << list.Out;

  TProcessResult scan = Harbinet(home.Path(), {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  EXPECT_FALSE(Has(scan.Out + scan.Err, "afpw"));
  const std::vector<std::string> lines = ReadFlowLines(home.Path() / "Outbound" / "00f016dd.flo");
  ASSERT_EQ(lines.size(), 1u) << scan.Out;
  TMailPacket packet(fs::path(lines[0].substr(1)));
  ASSERT_TRUE(packet.NextMessage());
  EXPECT_EQ(packet.GetMessageHeader().ToName.Str(), "AreaFix");
  EXPECT_EQ(packet.GetMessageHeader().Subject.Str(), "afpw");
  EXPECT_FALSE(packet.NextMessage());
}

TEST(AreafixCommand, RefusesWhatItCannotQueue) {
  TTempDir home;
  CreateProfile(home.Path());
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Err;
  } const cases[] = {
      {{"areafix"}, 2, "Aufruf: harbinet areafix"},
      {{"areafix", "--uplink"}, 2, "Aufruf: harbinet areafix"},
      {{"areafix", "TEST.ONE"}, 2, "\"TEST.ONE\" ist weder +AREA noch -AREA noch einer der Befehle"},
      {{"areafix", "+A\x01" "B"}, 2, "kann keine Area benennen"},
      {{"areafix", "+bad tag"}, 2, "\"BAD TAG\" kann keine Area benennen"},
      {{"areafix", "+TEST.ONE", "-x"}, 2, "\"X\" kann keine Area benennen"},
      {{"areafix", "%NOSUCH"}, 2, "\"%NOSUCH\" ist weder +AREA noch -AREA noch einer der Befehle"},
      {{"areafix", "--uplink", "9:9/9", "+TEST.ONE"}, 1, "keinen Uplink mit der Adresse 9:9/9"},
  };
  for (const TCase& c : cases) {
    TProcessResult run = Harbinet(home.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.back() << run.Err;
    EXPECT_TRUE(Has(run.Err, c.Err)) << run.Err;
  }
  EXPECT_FALSE(fs::exists(home.Path() / "Outbound" / "00f016dd.flo"));
  TProcessResult read = Harbinet(home.Path(), {"area", "list"});
  EXPECT_FALSE(Has(read.Out, "TEST.ONE")) << read.Out;
  EXPECT_FALSE(Has(read.Out, "BAD TAG")) << read.Out;
}

// The robot refuses a netmail without its password; so does the command,
// before anything is stored.
TEST(AreafixCommand, UplinkWithoutAreafixPasswordIsRefusedWithTheReason) {
  TTempDir home;
  CreatePointProfile(home.Path());
  TProcessResult run = Harbinet(home.Path(), {"areafix", "+TEST.ONE"});
  EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
  EXPECT_TRUE(Has(run.Err, "Der Uplink 2:240/5853 hat kein AreaFix-Passwort")) << run.Err;
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  EXPECT_FALSE(Has(list.Out, "TEST.ONE")) << list.Out;
}
