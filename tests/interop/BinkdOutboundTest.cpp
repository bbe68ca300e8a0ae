// binkd reads the outbound the export writes as its own: polling the hub
// (a second binkd on loopback) with the point's binkd configured on our
// outbound sends exactly the packets and files our flow file lists and
// carries out their dispositions.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "BinkdTest.h"
#include "Process.h"
#include "TempDir.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/FlowFile.h"
#include "tosser/ExportRun.h"

namespace fs = std::filesystem;

namespace {

std::string BinkdConfig(const fs::path& d, const std::string& outbound, const std::string& address,
                        const std::string& node, uint16_t port, bool server) {
  std::string D = d.string();
  std::string c = "domain fidonet " + outbound + " 2\naddress " + address + "@fidonet\nsysname \"Loop\"\n"
                  "sysop \"Test Sysop\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n"
                  "log " + D + "/binkd.log\nloglevel 4\nconlog 0\n"
                  "inbound " + D + "/in\ninbound-nonsecure " + D + "/in-unsec\ntemp-inbound " + D + "/tmp\n"
                  "pid-file " + D + "/binkd.pid\ntimeout 20s\n";
  if (server) c += "iport " + std::to_string(port) + "\nlisten 127.0.0.1\nnode " + node + "@fidonet - secret\n";
  else c += "node " + node + "@fidonet 127.0.0.1:" + std::to_string(port) + " secret\n";
  return c;
}

class BinkdOutboundTest : public TBinkdTest {
protected:
  TTempDir dir_;
};

TEST_F(BinkdOutboundTest, BinkdSendsWhatOurFlowFileListsAndDisposesOfIt) {
  const fs::path base = dir_.Path() / "base";
  const fs::path outbound = dir_.Path() / "outbound";
  fs::create_directories(base);
  TAreaList areas;
  areas.SetDirectory(base);
  TArea& netmail = *areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
  const fs::path attached = dir_.Path() / "files" / "notes.txt";
  fs::create_directories(attached.parent_path());
  WriteWholeFile(attached, "attached file\n");
  // Both mails go from the point to its boss. The first attaches the file named in its subject and
  // the second is plain, so the export lists the attachment and one packet.
  for (const auto& [subject, status] : {std::pair{attached.string(), MailStatus::FileAttached},
                                        std::pair{std::string("plain"), uint16_t{0}}}) {
    THBMail b;
    b.TargetArea = TTargetArea{"NETMAIL", false};
    b.OrigAddr = {2, 5020, 1042, 7};
    b.DestAddr = {2, 5020, 1042, 0};
    b.FromName = u"Test Point";
    b.ToName = u"Test Sysop";
    b.Subject = std::u16string(subject.begin(), subject.end());
    b.Lines = {u"Hello"};
    b.Status = MailStatus::Unsent | MailStatus::Own | status;
    b.WithOrigin = b.WithTear = b.WithSeenBy = false;
    // The area is held locked around adding and flushing each message.
    TAreaLockGuard lock(netmail, true);
    netmail.AddMessage(b.Build());
    ASSERT_TRUE(netmail.Flush(false));
  }
  TExportConfig config;
  config.Outbound = outbound;
  config.ReportExport = false;
  config.Uplinks = {{u"Loop Hub", {2, 5020, 1042, 0}, {2, 5020, 1042, 7}, "", true}};
  TExportView view;
  TExportContext context;
  context.Areas = &areas;
  TExportRun run(config, context, view);
  run.Run({});
  ASSERT_TRUE(run.Succeeded());
  // Net 5020 = 139c and node 1042 = 0412 in hex. The mail is for the boss, so its flow file lies
  // in the outbound root rather than in a .pnt directory.
  const fs::path flow = outbound / "139c0412.flo";
  std::vector<fs::path> listed;
  for (const std::string& line : ReadFlowLines(flow)) listed.push_back(ParseFlowLine(line).Path);
  ASSERT_EQ(listed.size(), 2u);  // the attached file and the packet

  const uint16_t port = FreeLoopbackPort();
  const fs::path hub = dir_.Path() / "hub";
  const fs::path point = dir_.Path() / "point";
  // Only the hub uses its own outb; the point's configuration names our outbound instead.
  for (const fs::path& d : {hub, point})
    for (const char* sub : {"in", "in-unsec", "tmp", "outb"}) fs::create_directories(d / sub);
  WriteWholeFile(hub / "binkd.cfg",
                 BinkdConfig(hub, (hub / "outb").string(), "2:5020/1042", "2:5020/1042.7", port, true));
  WriteWholeFile(point / "binkd.cfg",
                 BinkdConfig(point, outbound.string(), "2:5020/1042.7", "2:5020/1042", port, false));

  // -s runs binkd as the server. WaitListening polls the port every 50 ms, up to 200 times.
  TProcess server({BinkdProgram, "-s", "-q", (hub / "binkd.cfg").string()}, {});
  ASSERT_TRUE(WaitListening(port)) << server.ErrSoFar() << ReadWholeFile(hub / "binkd.log");
  // -p with -P polls the hub once and returns. Its exit status is checked after the server is
  // stopped.
  TProcessResult poll = RunProcess({BinkdProgram, "-p", "-P", "2:5020/1042", (point / "binkd.cfg").string()});
  // The server is stopped before the checks, with up to 20 seconds for it to exit.
  server.Signal(SIGTERM);
  server.Wait(std::chrono::seconds(20));
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << ReadWholeFile(point / "binkd.log");

  // Each listed file's name must arrive in the hub's secure inbound.
  for (const fs::path& file : listed)
    EXPECT_TRUE(fs::exists(hub / "in" / file.filename())) << file << "\n" << ReadWholeFile(hub / "binkd.log");
  EXPECT_EQ(ReadWholeFile(hub / "in" / "notes.txt"), "attached file\n");
  // This relies on the export listing the attachment first and the packet second.
  EXPECT_FALSE(fs::exists(listed[1]));  // the packet: deleted after sending
  EXPECT_TRUE(fs::exists(attached));    // the attached file is kept
  // Once the files are sent, no line is left in the flow file.
  EXPECT_TRUE(ReadFlowLines(flow).empty());
}

}  // namespace
