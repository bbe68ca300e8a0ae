// crashmail as the uplink's AreaFix robot: our AreaFix netmail, exported by
// the export into a packet for the hub, is tossed by crashmail, which links
// and unlinks the point and answers; its answer and its "%LIST" reply,
// tossed on our side, are recognised as area lists and merged into the echo
// area manager. Skipped where crashmail is not installed, failed under CI=true.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "BinkdPeer.h"
#include "Process.h"
#include "TempDir.h"
#include "areamgr/AreafixMail.h"
#include "areamgr/ArealistImport.h"
#include "areamgr/LinkList.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/FlowFile.h"
#include "tosser/DupeChecker.h"
#include "tosser/ExportRun.h"
#include "tosser/TossRun.h"
#include "tosser/TossView.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Crashmail = "/usr/bin/crashmail";

// The hub 2:5020/1042 with the point 2:5020/1042.7 linked to TEST.TWO only.
std::string CrashmailPrefs(const fs::path& d) {
  const std::string D = d.string();
  return "SYSOP \"Hub Sysop\"\nLOGFILE \"" + D + "/log\"\nLOGLEVEL 6\nINBOUND \"" + D + "/in\"\nOUTBOUND \"" + D +
         "/outb\"\nTEMPDIR \"" + D + "/tmp\"\nPACKETDIR \"" + D + "/pkt\"\nSTATSFILE \"" + D +
         "/stats\"\nDUPEFILE \"" + D + "/dupes\" 200\n"
         "AREAFIXNAME \"AreaFix\"\nAREAFIXHELP \"/usr/share/crashmail/AreafixHelp.txt\"\nAKA 2:5020/1042\n"
         "GROUPNAME A \"Echoes\"\nNODE 2:5020/1042.7 \"\" \"\" PACKNETMAIL\nAREAFIXINFO \"afpw\" \"A\" \"\" \"\"\n"
         "ROUTE \"2:5020/1042.7\" \"2:5020/1042.7\" 2:5020/1042\n"
         "AREA \"BAD\" 2:5020/1042 MSG \"" + D + "/bad\"\n"
         "AREA \"TEST.ONE\" 2:5020/1042 MSG \"" + D + "/msg/one\"\nGROUP A\nDESCRIPTION \"The first test echo\"\n"
         "AREA \"TEST.TWO\" 2:5020/1042 MSG \"" + D + "/msg/two\"\nEXPORT 2:5020/1042.7\nGROUP A\n"
         "DESCRIPTION \"Second one\"\n";
}

// The EXPORT line that follows an AREA line in crashmail's rewritten prefs.
std::string ExportsOf(const std::string& prefs, const std::string& area) {
  const size_t at = prefs.find("AREA \"" + area + "\"");
  if (at == std::string::npos) return "<no area>";
  const size_t next = prefs.find("\nAREA ", at + 1);
  const std::string block = prefs.substr(at, next == std::string::npos ? std::string::npos : next - at);
  const size_t exportAt = block.find("EXPORT");
  return exportAt == std::string::npos ? std::string() : block.substr(exportAt, block.find('\n', exportAt) - exportAt);
}

class CrashmailAreafixTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (::access(Crashmail, X_OK) != 0) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true")
        FAIL() << Crashmail << " is missing: install the Debian package crashmail (scripts/setup)";
      GTEST_SKIP() << Crashmail << " is not installed (Debian package crashmail)";
    }
  }
  TTempDir dir_;
};

TEST_F(CrashmailAreafixTest, CrashmailLinksUnlinksAndItsRepliesAreMerged) {
  const fs::path base = dir_.Path() / "base";
  const fs::path outbound = dir_.Path() / "outbound";
  const fs::path inbound = dir_.Path() / "inbound";
  const fs::path hub = dir_.Path() / "hub";
  for (const fs::path& d : {base, outbound, inbound, hub / "in", hub / "outb", hub / "tmp", hub / "pkt", hub / "bad",
                            hub / "msg"})
    fs::create_directories(d);

  TLinkList links;
  auto link = std::make_unique<TNetLink>();
  link->Name = u"Hub";
  link->Sysop = u"Anna Point";
  link->UplinkAddress = {2, 5020, 1042, 0};
  link->SysopAddress = {2, 5020, 1042, 7};
  link->AreaFix = "afpw";
  link->AFSender = u"Hub Sysop";
  link->AFNameO = 2;
  link->AFDescO = 32;
  link->AreaFixTitles = {u"AreaFix response", u"AreaFix list of areas"};
  links.AddLink(std::move(link));
  TAreaList areas;
  areas.SetDirectory(base);
  areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
  areas.AddAreaSilently("BAD", "BAD", AreaType::Badmail, -1);
  areas.AddAreaSilently("DUPES", "DUPES", AreaType::Dupes, -1);
  TAreaManager echo(TAreaKind::Echo, links);
  TAreaManager files(TAreaKind::File, links);
  echo.LoadLists(base);
  files.LoadLists(base);

  // Our request: order TEST.ONE, cancel TEST.TWO, ask for the list.
  const TRequestResult queued =
      QueueRequests(echo, links, areas, {{0, {{"TEST.ONE", true}, {"TEST.TWO", false}}, true, {}}});
  ASSERT_EQ(queued.Status, TRequestStatus::Queued);
  EXPECT_EQ(queued.CreatedAreas, (std::vector<std::string>{"TEST.ONE"}));

  TExportConfig config;
  config.Outbound = outbound;
  config.ReportExport = false;
  config.Uplinks = {{u"Hub", {2, 5020, 1042, 0}, {2, 5020, 1042, 7}, "", true}};
  TExportView exportView;
  TExportContext exportContext;
  exportContext.Areas = &areas;
  TExportRun exportRun(config, exportContext, exportView);
  exportRun.Run({});
  ASSERT_TRUE(exportRun.Succeeded());
  const std::vector<std::string> sent = ReadFlowLines(outbound / "139c0412.flo");
  ASSERT_EQ(sent.size(), 1u);
  const fs::path packet = ParseFlowLine(sent[0]).Path;
  fs::copy_file(packet, hub / "in" / packet.filename());

  WriteWholeFile(hub / "prefs", CrashmailPrefs(hub));
  TProcessResult toss = RunProcess({Crashmail, "SETTINGS", (hub / "prefs").string(), "TOSS"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  const std::string prefs = ReadWholeFile(hub / "prefs");
  EXPECT_EQ(ExportsOf(prefs, "TEST.ONE"), "EXPORT 2:5020/1042.7") << prefs << ReadWholeFile(hub / "log");
  EXPECT_EQ(ExportsOf(prefs, "TEST.TWO"), "") << prefs;

  // crashmail's packets for the point reach our inbound.
  const std::vector<std::string> answers = ReadFlowLines(hub / "outb" / "139c0412.pnt" / "00000007.flo");
  ASSERT_FALSE(answers.empty()) << ReadWholeFile(hub / "log");
  for (const std::string& line : answers) {
    const fs::path answer = ParseFlowLine(line).Path;
    fs::copy_file(answer, inbound / answer.filename());
  }

  TDupeChecker dupes(base / "Harbinet.Dupes");
  TAreaManagerStep step(links, echo, files);
  TTossConfig tossConfig;
  tossConfig.Inbound = inbound;
  tossConfig.ReportImport = false;
  TTossContext tossContext;
  tossContext.Areas = &areas;
  tossContext.Dupes = &dupes;
  tossContext.FindUplink = [](const TFidoAddr&) { return 0; };
  tossContext.Arealists = &step;
  TTossView tossView;
  TTossRun tossRun(tossConfig, tossContext, tossView);
  tossRun.Run({});
  ASSERT_TRUE(tossRun.Succeeded());

  // Both replies were area lists: the report names them.
  int used = 0;
  for (const std::u16string& line : tossRun.Report())
    if (line.find(u"Hub Sysop") != std::u16string::npos) ++used;
  EXPECT_EQ(used, 2);
  const std::optional<size_t> one = echo.Find("TEST.ONE", 0);
  const std::optional<size_t> two = echo.Find("TEST.TWO", 0);
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(echo.Entries()[*one].Linked);
  EXPECT_FALSE(echo.Entries()[*two].Linked);
  EXPECT_TRUE(echo.Entries()[*one].Description.starts_with(u"The first test echo"));
  EXPECT_TRUE(echo.Entries()[*two].Description.starts_with(u"Second one"));
  EXPECT_FALSE(echo.HasPendingChanges());
}

}  // namespace
