// Packets written by crashmail's crashwrite, as they are and in bundles
// packed by zip and arj, imported into the message base and checked message
// by message: area, header fields, text and flags.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "PeerCheck.h"
#include "Process.h"
#include "tosser/TossFixture.h"

namespace {

using namespace tosstest;
namespace fs = std::filesystem;

// TTossProfile provides the inbound, areas, Toss() and message queries used below.
class CrashmailToss : public ::testing::Test, public TTossProfile {
protected:
  void SetUp() override {
    for (auto [program, package] : {std::pair{"/usr/bin/crashwrite", "crashmail"}, std::pair{"/usr/bin/zip", "zip"},
                                    std::pair{"/usr/bin/arj", "arj"}})
      if (!HavePeer(program, package)) GTEST_SKIP() << program << " is not installed (Debian package " << package << ")";
    work_ = Dir.Path() / "work";
    fs::create_directories(work_);
    // Only the hub counts as uplink, with index 0; this is why NEW.ECHO is created with Uplink 0
    // further down.
    FindUplink = [](const TFidoAddr& a) { return a == TFidoAddr{2, 5020, 1042, 0} ? 0 : -1; };
  }

  // One packet written by crashwrite into its own directory, renamed to `name`.
  fs::path Crashwrite(const std::string& name, const std::string& text, std::vector<std::string> args) {
    const fs::path out = work_ / (name + ".d");
    fs::create_directories(out);
    const fs::path body = work_ / (name + ".txt");
    WriteBytes(body, text);
    std::vector<std::string> argv{"/usr/bin/crashwrite", "DIR", out.string(), "TEXT", body.string(),
                                  "PKTFROMADDR", "2:5020/1042", "PKTTOADDR", "2:5020/1042.7"};
    argv.insert(argv.end(), args.begin(), args.end());
    TProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    // The first entry found is renamed to `name` and returned, so the loop runs at most once.
    for (const auto& entry : fs::directory_iterator(out)) {
      fs::path packet = work_ / name;
      fs::rename(entry.path(), packet);
      return packet;
    }
    ADD_FAILURE() << "crashwrite wrote no packet: " << r.Out << r.Err;
    return {};
  }

  // ASSERT_EQ in this helper only returns from it, so a failed pack doesn't stop the test.
  void Pack(const std::vector<std::string>& argv) {
    TProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.Status, 0) << argv[0] << ": " << r.Out << r.Err;
  }

  fs::path work_;
};

TEST_F(CrashmailToss, PacketsAndZipAndArjBundlesArriveFieldForField) {
  AddEcho("FIDO.TEST");
  fs::path net = Crashwrite("net.pkt", "Hello point\nsecond line\n",
                            {"FROMNAME", "Hub Sysop", "FROMADDR", "2:5020/1042", "TONAME", "Test Point", "TOADDR",
                             "2:5020/1042.7", "SUBJECT", "netmail test"});
  fs::path echo = Crashwrite("echo.pkt", "Echo body\n",
                             {"FROMNAME", "Ann Poster", "FROMADDR", "2:5020/1042.3", "TONAME", "All", "SUBJECT",
                              "echo in zip", "AREA", "FIDO.TEST", "ORIGIN", "Loop Hub"});
  fs::path fresh = Crashwrite("new.pkt", "New area body\n",
                              {"FROMNAME", "Bob Poster", "FROMADDR", "2:5020/1042.4", "TONAME", "All", "SUBJECT",
                               "echo in arj", "AREA", "NEW.ECHO", "ORIGIN", "Loop Hub"});
  fs::copy_file(net, Inbound / "0000abcd.pkt");
  // Both bundles hold a packet of the same name.
  fs::copy_file(echo, work_ / "00000001.pkt");
  Pack({"/usr/bin/zip", "-j", "-q", (Inbound / "0000abcd.MO0").string(), (work_ / "00000001.pkt").string()});
  // copy_file with default options fails on an existing target, so the zipped copy is removed
  // first.
  fs::remove(work_ / "00000001.pkt");
  fs::copy_file(fresh, work_ / "00000001.pkt");
  // With -e arj stores the name without its path, and -y answers its prompts with yes.
  Pack({"/usr/bin/arj", "a", "-e", "-y", (work_ / "bundle.tu1").string(), (work_ / "00000001.pkt").string()});
  fs::rename(work_ / "bundle.tu1", Inbound / "0000abcd.tu1");

  auto run = Toss();
  EXPECT_TRUE(run->Succeeded());
  // Only the Backup subdirectory is left in the inbound; each packet and bundle was moved out.
  EXPECT_EQ(FilesIn(Inbound), (std::vector<std::string>{"Backup"}));
  EXPECT_EQ(FilesIn(Backup()), (std::vector<std::string>{"0000abcd.MO0", "0000abcd.pkt", "0000abcd.tu1"}));

  auto netmail = Messages("NETMAIL");
  ASSERT_EQ(netmail.size(), 1u);
  const TMail& n = *netmail[0];
  EXPECT_EQ(n.Header.FromName.Str(), "Hub Sysop");
  EXPECT_EQ(n.Header.ToName.Str(), "Test Point");
  EXPECT_EQ(n.Header.Subject.Str(), "netmail test");
  EXPECT_EQ(AddrToStr(n.Header.OrigAddr), "2:5020/1042");
  EXPECT_EQ(AddrToStr(n.Header.DestAddr), "2:5020/1042.7");
  // Netmail to the point is flagged ToUser; the echomail below is not.
  EXPECT_TRUE(n.Header.Has(MailStatus::Imported | MailStatus::Unread | MailStatus::ToUser));
  EXPECT_NE(n.Text().find("Hello point\rsecond line\r"), std::string::npos);
  EXPECT_NE(n.Header.DateWritten, 0u);

  auto fido = Messages("FIDO.TEST");
  ASSERT_EQ(fido.size(), 1u);
  const TMail& e = *fido[0];
  EXPECT_EQ(e.Header.FromName.Str(), "Ann Poster");
  EXPECT_EQ(e.Header.ToName.Str(), "All");
  EXPECT_EQ(e.Header.Subject.Str(), "echo in zip");
  EXPECT_EQ(AddrToStr(e.Header.OrigAddr), "2:5020/1042.3");
  EXPECT_TRUE(e.Header.Has(MailStatus::Imported | MailStatus::Unread));
  EXPECT_FALSE(e.Header.Has(MailStatus::ToUser));
  EXPECT_EQ(e.OriginText(), "Loop Hub (2:5020/1042.3)");
  EXPECT_NE(e.Text().find("Echo body\r"), std::string::npos);
  EXPECT_NE(e.Header.MsgIdKey, 0u);

  // The packet came from the uplink's address: the unknown area is created.
  TArea* created = Areas.FindByName("NEW.ECHO");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Settings().Uplink, 0);
  auto fresh2 = Messages("NEW.ECHO");
  ASSERT_EQ(fresh2.size(), 1u);
  EXPECT_EQ(fresh2[0]->Header.Subject.Str(), "echo in arj");
  EXPECT_NE(fresh2[0]->Text().find("New area body\r"), std::string::npos);
  EXPECT_EQ(CountIn("BAD"), 0u);
  EXPECT_EQ(CountIn("DUPES"), 0u);

  // The same packets once more are duplicates.
  fs::copy_file(net, Inbound / "again.pkt");
  Toss();
  EXPECT_EQ(CountIn("NETMAIL"), 1u);
  EXPECT_EQ(CountIn("DUPES"), 1u);
}

}  // namespace
