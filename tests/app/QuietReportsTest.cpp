// Report messages of commands on a profile set up from the shell: a toss or
// scan that found nothing posts none; what commands report is stored as
// read unless the run failed, so it takes no part in the unread counts and
// the REPORT area's maintenance removes it like other read mail.
#include <gtest/gtest.h>

#include <sstream>

#include "LoopbackPort.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;

namespace {

struct TCounts {
  int Messages = 0;
  int Unread = 0;
  friend bool operator==(const TCounts&, const TCounts&) = default;
};

void PrintTo(const TCounts& c, std::ostream* out) { *out << c.Messages << " messages, " << c.Unread << " unread"; }

// REPORT's counts as "harbinet area list" prints them; zero when it is missing.
TCounts ReportCounts(const fs::path& home) {
  const TProcessResult list = Harbinet(home, {"area", "list"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  std::istringstream lines(list.Out);
  std::string name, type;
  TCounts counts;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    if (row >> name >> type >> counts.Messages >> counts.Unread && name == "REPORT") return counts;
  }
  return {};
}

// Stored reports expire on the day they arrive.
void ExpireReportsAtOnce(const fs::path& home) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TAreaList areas;
  areas.Load(store, home / "Msgbase/", 1, 2);
  TArea* report = areas.FindByName("REPORT");
  ASSERT_NE(report, nullptr);
  TAreaSettings settings = report->Settings();
  settings.ApplyAge = true;
  settings.MaxAge = 0;
  report->SetSettings(settings);
  areas.Save(store);
  store.Save(home / "harbinet.reg");
}

TPackedMsg EchoFromUplink() {
  TPackedMsg m;
  m.To = "Anna Point";
  m.Text = "AREA:NEW.ECHO\r\x01MSGID: 2:5020/1042 12345678\rHello\r--- \r * Origin: Up (2:5020/1042)\r";
  return m;
}

class QuietReports : public testing::Test {
protected:
  void SetUp() override {
    const TProcessResult setup =
        Harbinet(home_.Path(), {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink",
                                "2:5020/1042", "--host", "127.0.0.1:" + std::to_string(FreeLoopbackPort())});
    ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
    fs::create_directories(Inbound());
  }
  fs::path Inbound() const { return home_.Path() / "Inbound"; }
  TProcessResult Run(const std::vector<std::string>& args) { return Harbinet(home_.Path(), args); }

  TTempDir home_;
};

}  // namespace

TEST_F(QuietReports, IdleRunsPostNothingAndCommandsReportsAreReadUnlessTheyFailed) {
  for (const char* command : {"toss", "scan"}) {
    const TProcessResult idle = Run({command});
    ASSERT_EQ(idle.Status, 0) << command << "\n" << idle.Out << idle.Err;
  }
  EXPECT_EQ(ReportCounts(home_.Path()), (TCounts{0, 0})) << "runs that did nothing";

  const fs::path text = home_.Path() / "text";
  WriteBytes(text, "Hallo\n");
  ASSERT_EQ(Run({"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:5020/1042", "--subject", "Hi", "--file",
                 text.string()})
                .Status,
            0);
  const TProcessResult scan = Run({"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  // The sample packet comes from the uplink 2:5020/1042.
  WriteBytes(Inbound() / "00000001.pkt", PacketBytes(SamplePacketHeader(), {EchoFromUplink()}));
  const TProcessResult toss = Run({"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_EQ(ReportCounts(home_.Path()), (TCounts{2, 0})) << "the export's and the import's, both read";

  // Failures stay unread: a damaged packet, and a poll nobody answers.
  WriteBytes(Inbound() / "00000002.pkt", std::string(20, 'A'));
  EXPECT_EQ(Run({"toss"}).Status, 1);
  EXPECT_EQ(ReportCounts(home_.Path()), (TCounts{3, 1}));
  const TProcessResult poll = Run({"poll"});
  EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
  EXPECT_EQ(ReportCounts(home_.Path()), (TCounts{4, 2})) << "only the failed session reported";

  // The area's maintenance removes the read reports; the unread ones wait for the user.
  ExpireReportsAtOnce(home_.Path());
  const TProcessResult maintain = Run({"maintain", "REPORT"});
  ASSERT_EQ(maintain.Status, 0) << maintain.Out << maintain.Err;
  EXPECT_EQ(ReportCounts(home_.Path()), (TCounts{2, 2}));
}
