// The export: which waiting messages leave through which uplink, the packets
// and flow files it writes, and that a message is marked sent only when its
// packet is on the disk and listed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "FileText.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/BusyFlag.h"
#include "outbound/FlowFile.h"
#include "outbound/OutPacket.h"
#include "outbound/PacketName.h"
#include "tosser/DupeChecker.h"
#include "tosser/ExportFixture.h"
#include "tosser/ExportRun.h"
#include "tosser/PktReader.h"

namespace {

using namespace exporttest;

class ExportTest : public TExportFixture {};

TEST_F(ExportTest, PacketHoldsHeaderMessagesAndEndMarkerAndNeverReplacesAFile) {
  Write("NETMAIL", Point, Hub, "one");
  Write("NETMAIL", Point, Hub, "two");
  std::vector<TMailHeader> entries = Entries("NETMAIL");
  TOutPacket packet(Point, Hub, "averylongpassword");
  size_t length = 58 + 2;
  {
    TArea& area = *areas_.FindByName("NETMAIL");
    TOpenArea open(area);
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<TMail> mail = area.ReadMessage(i);
      length += mail->Bytes().size();
      packet.AddMail(std::move(mail));
    }
  }
  const fs::path directory = dir_.Path() / "pkts";
  fs::create_directories(directory);
  // Every name the counter will hand out next is taken for a while.
  const std::string next = NewPacketName();
  const unsigned long taken = std::stoul(next, nullptr, 16) + 1;
  for (unsigned long n = taken; n < taken + 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%08lx.pkt", n);
    WriteFileText(directory / name, "someone else's");
  }
  const fs::path written = packet.WriteToDirectory(directory);
  EXPECT_EQ(fs::file_size(written), length);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08lx.pkt", taken + 5);
  EXPECT_EQ(written.filename(), expected);
  TPacketHeader header;
  std::vector<TMailHeader> read = Read(written, &header);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].Subject.Str(), "two");
  EXPECT_EQ(std::string(header.Password.data(), 8), "averylon");
  EXPECT_EQ(header.ProductCodeLow, 0xFE);
  EXPECT_EQ(header.Capability, 0x0001);
  EXPECT_EQ(header.CapabilityValidation, 0x0100);
  EXPECT_EQ(header.OrigPoint, 7);
  EXPECT_EQ(header.DestZoneExt, 2);
}

TEST_F(ExportTest, EchomailLeavesThroughItsAreaUplinkWithThePacketsNetAndNode) {
  Echo("FIDO.TEST", 0);
  Write("FIDO.TEST", Point, {}, "echo one");
  Write("FIDO.TEST", Point, {}, "echo two");
  auto run = Export();
  EXPECT_TRUE(run->Succeeded()) << view_.Lines.size();
  EXPECT_EQ(run->Counters().EchoMail, 2);
  const std::vector<fs::path> packets = ListedPackets(Flow("139c0412.flo"));
  ASSERT_EQ(packets.size(), 1u);
  TPacketHeader header;
  std::vector<TMailHeader> read = Read(packets[0], &header);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].AreaTag.Str(), "FIDO.TEST");
  EXPECT_EQ(std::string(header.Password.data(), 6), "secret");
  // The packed header carries the packet's nets and nodes.
  const std::string bytes = ReadFileText(packets[0]);
  auto le16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  EXPECT_EQ(le16(58 + 2), 1042);  // origin node
  EXPECT_EQ(le16(58 + 4), 1042);  // destination node
  EXPECT_EQ(le16(58 + 6), 5020);
  EXPECT_EQ(le16(58 + 8), 5020);
  for (const TMailHeader& e : Entries("FIDO.TEST")) {
    EXPECT_FALSE(e.Has(MailStatus::Unsent));
    EXPECT_TRUE(e.Has(MailStatus::Sent));
  }
  // The copy coming back from the uplink is a duplicate.
  EXPECT_EQ(dupes_->Count(), 2u);
  // Nothing is left to export.
  EXPECT_EQ(Export()->Counters().All(), 0);
}

TEST_F(ExportTest, NetmailGoesThroughTheFirstActiveUplinkOfItsSenderAddress) {
  config_.Uplinks.insert(config_.Uplinks.begin(), TExportUplink{u"Off", {2, 999, 1, 0}, OtherPoint, "", false});
  Write("NETMAIL", OtherPoint, {2, 5020, 1, 0}, "via other");
  Write("NETMAIL", Point, {2, 5020, 2, 0}, "via hub");
  auto run = Export();
  EXPECT_TRUE(run->Succeeded());
  EXPECT_EQ(run->Counters().NetMail, 2);
  EXPECT_FALSE(fs::exists(Flow("03e70001.flo")));  // the inactive uplink
  std::vector<fs::path> other = ListedPackets(Flow("007b01c8.flo"));
  ASSERT_EQ(other.size(), 1u);
  ASSERT_EQ(Read(other[0]).size(), 1u);
  EXPECT_EQ(Read(other[0])[0].Subject.Str(), "via other");
  std::vector<fs::path> hub = ListedPackets(Flow("139c0412.flo"));
  ASSERT_EQ(hub.size(), 1u);
  EXPECT_EQ(Read(hub[0])[0].Subject.Str(), "via hub");
}

TEST_F(ExportTest, CrashNetmailGetsItsOwnPacketToTheDestinationNode) {
  Write("NETMAIL", Point, {3, 123, 1, 5}, "crash", MailStatus::Crash);
  Write("NETMAIL", Point, {2, 5020, 2, 0}, "normal");
  auto run = Export();
  EXPECT_TRUE(run->Succeeded());
  EXPECT_EQ(run->Counters().NetMail, 1);
  EXPECT_EQ(run->Counters().CrashMail, 1);
  std::vector<fs::path> crash = ListedPackets(Flow("007b0001.flo", "outbound.003"));
  ASSERT_EQ(crash.size(), 1u);
  TPacketHeader header;
  ASSERT_EQ(Read(crash[0], &header).size(), 1u);
  EXPECT_EQ(header.DestZone, 3);
  EXPECT_EQ(header.DestPoint, 0);
  EXPECT_EQ(header.Password[0], '\0');  // no uplink of that node
  EXPECT_EQ(ListedPackets(Flow("139c0412.flo")).size(), 1u);
  EXPECT_EQ(dupes_->Count(), 1u);  // crash mail is not remembered
}

TEST_F(ExportTest, FileAttachListsTheFileAndKeepsTheBareName) {
  const fs::path file = dir_.Path() / "files" / "report.zip";
  fs::create_directories(file.parent_path());
  WriteFileText(file, "zip");
  Write("NETMAIL", Point, {2, 5020, 2, 0}, file.string(), MailStatus::FileAttached);
  ASSERT_TRUE(Export()->Succeeded());
  std::vector<std::string> lines = ReadFlowLines(Flow("139c0412.flo"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], file.string());  // kept after sending
  EXPECT_EQ(lines[1][0], '^');
  EXPECT_EQ(Entries("NETMAIL")[0].Subject.Str(), "report.zip");
}

TEST_F(ExportTest, MailNoActiveUplinkRoutesStaysAndIsNamed) {
  Echo("FIDO.OFF", 0);
  config_.Uplinks[0].Active = false;
  Write("FIDO.OFF", Point, {}, "waits");
  Write("NETMAIL", {2, 1, 1, 1}, {2, 5020, 2, 0}, "nobody");
  auto run = Export();
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(run->Counters().All(), 0);
  EXPECT_TRUE(view_.Mentions("\"waits\""));
  EXPECT_TRUE(view_.Mentions("\"nobody\""));
  EXPECT_FALSE(fs::exists(Flow("139c0412.flo")));
  EXPECT_TRUE(Entries("FIDO.OFF")[0].Has(MailStatus::Unsent));
}

// Echomail marked Crash has no way out (crash mail goes to a node
// directly): it stays unsent and is named, never kept back silently.
TEST_F(ExportTest, EchomailMarkedCrashStaysAndIsNamed) {
  Echo("FIDO.TEST", 0);
  Write("FIDO.TEST", Point, {}, "crash echo", MailStatus::Crash);
  Write("FIDO.TEST", Point, {}, "plain echo");
  auto run = Export();
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(run->Counters().EchoMail, 1);
  EXPECT_EQ(run->Counters().CrashMail, 0);
  EXPECT_TRUE(view_.Mentions("\"crash echo\""));
  EXPECT_FALSE(view_.Mentions("\"plain echo\""));
  EXPECT_TRUE(Entries("FIDO.TEST")[0].Has(MailStatus::Unsent));
}

TEST_F(ExportTest, AFailureBeforeTheFlowFileListsThePacketLeavesTheMailUnsent) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  } cases[] = {
      {"flow file cannot be written", [this] { fs::create_directories(Flow("139c0412.flo")); }},
      {"outbound is a file", [this] { WriteFileText(config_.Outbound, "not a directory"); }},
      {"another program holds the node",
       [this] {
         fs::create_directories(config_.Outbound);
         WriteFileText(Flow("139c0412.bsy"), std::to_string(::getppid()) + "\n");  // a live process
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config_.Outbound);
    c.breakIt();
    Write("NETMAIL", Point, {2, 5020, 2, 0}, "important");
    auto run = Export();
    EXPECT_FALSE(run->Succeeded());
    EXPECT_EQ(run->Counters().NetMail, 0);
    const TMailHeader waiting = Entries("NETMAIL").back();
    EXPECT_TRUE(waiting.Has(MailStatus::Unsent));
    EXPECT_FALSE(waiting.Has(MailStatus::Sent));
    // No packet is left behind for a mailer to send twice.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(config_.Outbound, ec))
      EXPECT_NE(entry.path().extension(), ".pkt") << entry.path();
    fs::remove_all(config_.Outbound);
    // Once the outbound works again, the mail leaves.
    auto again = Export();
    EXPECT_TRUE(again->Succeeded());
    EXPECT_EQ(again->Counters().NetMail, 1);
    EXPECT_TRUE(Entries("NETMAIL").back().Has(MailStatus::Sent));
  }
}

// A packet that the disk takes only in part (the file size limit here; a
// full disk alike): the export fails with the reason, the part is gone,
// the flow file does not list it, no flag stays, and the mail leaves with
// the next export.
TEST_F(ExportTest, APacketTheDiskTakesOnlyInPartLeavesNothingAndTheMailUnsent) {
  Write("NETMAIL", Point, {2, 5020, 2, 0}, std::string(3000, 'x'));
  const fs::path result = dir_.Path() / "result";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto run = Export();
    std::ofstream(result) << run->Succeeded() << view_.Mentions("konnte nicht geschrieben werden") << "\n";
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(ReadFileText(result), "01\n") << "failed, and the report names the packet";
  EXPECT_TRUE(Entries("NETMAIL").back().Has(MailStatus::Unsent));
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(config_.Outbound, ec))
    EXPECT_TRUE(entry.path().extension() != ".pkt" && entry.path().extension() != ".bsy") << entry.path();
  EXPECT_TRUE(ReadFlowLines(Flow("139c0412.flo")).empty());
  auto again = Export();
  EXPECT_TRUE(again->Succeeded());
  EXPECT_EQ(ListedPackets(Flow("139c0412.flo")).size(), 1u);
  EXPECT_TRUE(Entries("NETMAIL").back().Has(MailStatus::Sent));
}

TEST_F(ExportTest, ThePacketProcessorRunsBeforeThePacketIsListed) {
  std::vector<std::string> listedWhileProcessing;
  processPacket_ = [&](const fs::path& packet, std::stop_token) {
    EXPECT_TRUE(fs::exists(packet));
    listedWhileProcessing = ReadFlowLines(Flow("139c0412.flo"));
  };
  Write("NETMAIL", Point, {2, 5020, 2, 0}, "processed");
  ASSERT_TRUE(Export()->Succeeded());
  EXPECT_TRUE(listedWhileProcessing.empty());
  EXPECT_EQ(ListedPackets(Flow("139c0412.flo")).size(), 1u);
}

TEST_F(ExportTest, TheReportMessageCountsTheExportedMail) {
  config_.ReportExport = true;
  Write("NETMAIL", Point, {2, 5020, 2, 0}, "reported");
  ASSERT_TRUE(Export()->Succeeded());
  std::vector<TMailHeader> report = Entries("REPORT");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].Subject.Str(), "Nachrichtenexport");
  EXPECT_TRUE(view_.Mentions("Insgesamt exportiert: 1 Nachricht"));
}

}  // namespace
