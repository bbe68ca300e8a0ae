// "harbinet poll" of an EMSI mailbox against a real ifcico on 127.0.0.1:
// ifcico is the uplink 2:5020/1042 answering a connection socat hands it,
// the program is its point .7 with the mailbox flags "INA:127.0.0.1,IFC:P".
// With Hydra and with ZedZap the point's netmail and echomail packet
// reaches ifcico's protected inbound whole, the file ifcico queued for the
// point reaches the point's inbound whole, and the poll ends with status 0
// and no password in its output. And ifcico calling the program that
// answers EMSI calls moves the same mail both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "FileText.h"
#include "IfcicoPeer.h"
#include "Process.h"
#include "TempDir.h"
#include "app/PointProfile.h"
#include "app/ProgramUnderTest.h"
#include "mailer/PollProfile.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1042, 7};

// All files of `dir`, their bytes joined.
std::string AllFiles(const fs::path& dir) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) all += ReadFileText(entry.path());
  return all;
}

struct TProtocolCase {
  const char* Name;
  const char* IfcicoOptions;  // what leaves ifcico just this protocol
  const char* Session;        // our log line for it
};

class EmsiPollTest : public ::testing::TestWithParam<TProtocolCase> {
protected:
  void SetUp() override {
    if (const std::string missing = MissingIfcicoPeer(); !missing.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true")
        FAIL() << missing << " is missing: install the Debian packages ifcico and socat (scripts/setup)";
      GTEST_SKIP() << missing << " is not installed (Debian packages ifcico, socat); run scripts/setup";
    }
    home_ = dir_.Path() / "point";
    fs::create_directories(home_);
    CreatePointProfile(home_);
    port_ = FreeLoopbackPort();
    ConfigurePoll(home_, Hub, Point, "secret", port_, "IFC");
  }

  void Post(std::vector<std::string> args) {
    args.insert(args.begin(), {"post", "--allow-empty"});
    TProcessResult post = Harbinet(home_, args);
    ASSERT_EQ(post.Status, 0) << post.Err;
  }

  TTempDir dir_;
  fs::path home_;
  uint16_t port_ = 0;
};

TEST_P(EmsiPollTest, MailGoesUpAndAQueuedFileComesDown) {
  ASSERT_NO_FATAL_FAILURE(Post({"--area", "RU.FIDO", "--to", "All", "--subject", "Echo from the point", "--charset",
                                "UTF-8", "--file", "/dev/null"}));
  WriteFileText(dir_.Path() / "netmail.txt", "Hello boss,\nthis came by EMSI.\n");
  ASSERT_NO_FATAL_FAILURE(Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject",
                                "Netmail up", "--file", (dir_.Path() / "netmail.txt").string()}));
  const TIfcico hub(dir_.Path() / "hub", "2:5020/1042@fidonet", GetParam().IfcicoOptions,
                    "password 2:5020/1042.7 secret");
  std::string news;
  for (int i = 0; i < 20000; ++i) news += "line " + std::to_string(i) + " of the news\n";
  WriteFileText(dir_.Path() / "news.txt", news);
  TIfcico::Queue(IfcicoFlowFile(hub.Dir / "outb", 5020, 1042, 7), dir_.Path() / "news.txt");
  TProcess answering = hub.Answer(port_);
  for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(ListeningOnLoopback(port_)) << answering.ErrSoFar();

  TProcessResult poll = Harbinet(home_, {"poll"});
  answering.Wait(30s);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
  for (const char* line : {" TIFC ", " EMSI EMSI Handshake komplett", " RSYS Loop Ifcico", GetParam().Session})
    EXPECT_TRUE(Has(poll.Out, line)) << line << "\n" << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err, "secret")) << poll.Out;
  EXPECT_EQ(ReadFlowLines(home_ / "Outbound" / "139c0412.flo").size(), 0u);

  // The packet arrived whole in ifcico's protected inbound.
  const std::string up = AllFiles(hub.Dir / "pin");
  EXPECT_TRUE(Has(up, "Netmail up") && Has(up, "Hello boss,\rthis came by EMSI.")) << hub.Log();
  EXPECT_TRUE(Has(up, "Echo from the point")) << hub.Log();
  const std::string down = ReadFileText(home_ / "Inbound" / "news.txt");
  EXPECT_TRUE(down == news) << "news.txt came down damaged or not at all";
}

// The other way round: ifcico, the uplink, calls the program answering
// EMSI calls once ("harbinet answer --emsi"); the exported packet goes to
// it and its queued file comes to the point.
TEST_P(EmsiPollTest, IfcicoCallingTheAnsweringProgramExchangesMail) {
  WriteFileText(dir_.Path() / "netmail.txt", "Hello boss,\nthis waited for your call.\n");
  ASSERT_NO_FATAL_FAILURE(Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject",
                                "Netmail up", "--file", (dir_.Path() / "netmail.txt").string()}));
  const TProcessResult scan = Harbinet(home_, {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  const TIfcico hub(dir_.Path() / "hub", "2:5020/1042@fidonet", GetParam().IfcicoOptions,
                    "password 2:5020/1042.7 secret");
  const std::string news(300000, 'n');
  WriteFileText(dir_.Path() / "news.txt", news);
  TIfcico::Queue(IfcicoFlowFile(hub.Dir / "outb", 5020, 1042, 7), dir_.Path() / "news.txt");
  TProcess answering({Program, "--home", home_.string(), "answer", "--emsi", "--listen",
                      "127.0.0.1:" + std::to_string(port_), "--once"},
                     {BuiltInTexts});
  for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(ListeningOnLoopback(port_)) << answering.ErrSoFar();

  TProcess calling = hub.Call(port_, "p7.f1042.n5020.z2");
  const TProcessResult answered = answering.Wait(60s);
  calling.Wait(30s);
  ASSERT_EQ(answered.Status, 0) << answered.Out << answered.Err << hub.Log();
  for (const char* line : {" EMSI EMSI Handshake komplett", " RSYS Loop Ifcico", GetParam().Session})
    EXPECT_TRUE(Has(answered.Out, line)) << line << "\n" << answered.Out;
  EXPECT_FALSE(Has(answered.Out + answered.Err, "secret")) << answered.Out;
  EXPECT_TRUE(Has(AllFiles(hub.Dir / "pin"), "Hello boss,\rthis waited for your call.")) << hub.Log();
  EXPECT_TRUE(ReadFileText(home_ / "Inbound" / "news.txt") == news) << "news.txt came down damaged or not at all";
}

INSTANTIATE_TEST_SUITE_P(Protocols, EmsiPollTest,
                         ::testing::Values(TProtocolCase{"Hydra", "NoTcp NoZedZap NoZmodem", " ECPR Hydra Sitzung"},
                                           TProtocolCase{"ZedZap", "NoTcp NoHydra", " ECPR ZedZap Sitzung"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
