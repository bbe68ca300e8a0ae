// "harbinet answer" against hostile callers over 127.0.0.1: a caller
// without a password delivers nothing to the inbound the toss takes and
// makes nothing in the outbound; allowed, its files land in the
// unprotected inbound, which only "toss --unprotected" imports; a silent
// caller keeps nobody else out; the log names each caller's IP address
// and shows the remote's words with control characters escaped; strangers
// get one summary report, not one each; SIGTERM ends the command with
// sessions running. Between sessions the profile is free: commands from
// cron run while the answerer waits, wait for a running session, and
// each session first exports what was written meanwhile.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "comm/BinkPFrames.h"
#include "core/WinRegistry.h"
#include "mailer/PollProfile.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr TFidoAddr Uplink{2, 240, 5853, 0}, Point{2, 240, 5853, 1};

// A raw TCP connection to 127.0.0.1 that sends what a test scripts.
class TRawCaller {
public:
  explicit TRawCaller(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~TRawCaller() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { (void)!::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads until the other side closes (or `limit` passes); what came.
  std::string ReadToEnd(std::chrono::seconds limit = 60s) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

private:
  int fd_;
  bool connected_ = false;
};

std::string Cmd(TBinkPCommand command, std::string_view argument) { return EncodeBinkPCommand(command, argument); }

// A whole BinkP caller's session without a password: it shows
// `addresses`, says `sys` as its system name and sends `name` holding
// `body`.
std::string StrangerSession(const std::string& addresses, const std::string& sys, const std::string& name,
                            const std::string& body) {
  return Cmd(TBinkPCommand::M_NUL, "SYS " + sys) + Cmd(TBinkPCommand::M_ADR, addresses) +
         Cmd(TBinkPCommand::M_PWD, "-") +
         Cmd(TBinkPCommand::M_FILE, name + " " + std::to_string(body.size()) + " 1700000000 0") +
         EncodeBinkPData(body) + Cmd(TBinkPCommand::M_EOB, "");
}

// A valid packet from 3:333/333 with one echo mail.
std::string ForgedPacket() {
  TPacketHeader header = SamplePacketHeader();
  header.OrigZone = 3;
  header.OrigNet = 333;
  header.OrigNode = 333;
  TPackedMsg echo;
  echo.To = "Jon Doe";
  echo.Text = "AREA:FORGED.ECHO\r\x01MSGID: 3:333/333 12345678\rForged\r--- \r * Origin: Evil (3:333/333)\r";
  return PacketBytes(header, {echo});
}

bool ProfileHasOutboundFor(const fs::path& home, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(home))
    if (entry.path().filename().string().starts_with(prefix)) return true;
  return false;
}

class AnswerCommand : public ::testing::Test {
protected:
  void SetUp() override {
    CreatePointProfile(hub_.Path());
    ConfigurePoll(hub_.Path(), Point, Uplink, "geheim", 0);
  }
  void AllowUnprotected() {
    TWinRegistry store;
    store.Load(hub_.Path() / "harbinet.reg");
    store.WriteBool("Mailer", "AllowUnprotected", true);
    store.Save(hub_.Path() / "harbinet.reg");
  }
  void SetLoginTimeout(int seconds) {
    TWinRegistry store;
    store.Load(hub_.Path() / "harbinet.reg");
    store.WriteInteger("Mailer", "LoginTimeout", seconds);
    store.Save(hub_.Path() / "harbinet.reg");
  }
  // `harbinet answer` on a free port, listening once this returns.
  std::unique_ptr<TProcess> StartAnswer(std::vector<std::string> extra = {}, const fs::path& home = {}) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> args = {Program, "--home", (home.empty() ? hub_.Path() : home).string(), "answer", "--listen",
                                     "127.0.0.1:" + std::to_string(port_)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto process = std::make_unique<TProcess>(args, std::vector<std::string>{BuiltInTexts});
    for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
    return process;
  }
  // One stranger's session to its end.
  void Stranger(const std::string& addresses, const std::string& sys = "Evil") {
    TRawCaller caller(port_);
    ASSERT_TRUE(caller.Connected());
    caller.Send(StrangerSession(addresses, sys, "forged.pkt", ForgedPacket()));
    caller.ReadToEnd();
  }
  static bool HasPacket(const fs::path& directory) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
      if (entry.path().extension() == ".pkt") return true;
    return false;
  }
  TTempDir hub_;
  uint16_t port_ = 0;
};

TEST_F(AnswerCommand, AStrangersFilesAreRefusedAndNothingOfTheUplinkGoesToLookalikes) {
  auto answer = StartAnswer();
  // Zone 0 and a point of the uplink resemble the uplink's address.
  Stranger("3:333/333@fidonet 4:444/444 0:240/5853.1 2:240/5853 2:240/5853.99 7:1/1");
  Stranger("3:333/333");
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(30s);
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  EXPECT_FALSE(HasPacket(hub_.Path() / "Inbound")) << answered.Out;
  EXPECT_FALSE(HasPacket(hub_.Path() / "Unprotected"));
  EXPECT_FALSE(ProfileHasOutboundFor(hub_.Path(), "Outbound.")) << answered.Out;
  EXPECT_FALSE(fs::exists(hub_.Path() / "Outbound" / "00f016dd.bsy"));
  EXPECT_TRUE(Has(answered.Out, "sessions without a password are refused")) << answered.Out;
  EXPECT_FALSE(Has(answered.Out, "geheim"));

  // One summary for both strangers, naming their IP address.
  const TProcessResult first = Harbinet(hub_.Path(), {"area", "read", "REPORT", "1"});
  EXPECT_TRUE(Has(first.Out, "Anrufer ohne Passwort: 2 Sitzungen")) << first.Out << first.Err;
  EXPECT_TRUE(Has(first.Out, "127.0.0.1: ")) << first.Out;
  EXPECT_NE(Harbinet(hub_.Path(), {"area", "read", "REPORT", "2"}).Status, 0);
  const TProcessResult toss = Harbinet(hub_.Path(), {"toss"});
  EXPECT_FALSE(Has(toss.Out, "forged.pkt")) << toss.Out;
}

TEST_F(AnswerCommand, AnAllowedStrangerDeliversToTheUnprotectedInboundTossedOnlyWhenAsked) {
  AllowUnprotected();
  auto answer = StartAnswer({"--once"});
  Stranger("3:333/333");
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_FALSE(HasPacket(hub_.Path() / "Inbound")) << answered.Out;
  EXPECT_TRUE(HasPacket(hub_.Path() / "Unprotected")) << answered.Out;
  EXPECT_FALSE(ProfileHasOutboundFor(hub_.Path(), "Outbound."));

  const TProcessResult toss = Harbinet(hub_.Path(), {"toss"});
  EXPECT_FALSE(Has(toss.Out, "forged.pkt")) << toss.Out;
  EXPECT_TRUE(HasPacket(hub_.Path() / "Unprotected"));
  const TProcessResult asked = Harbinet(hub_.Path(), {"toss", "--unprotected"});
  EXPECT_TRUE(Has(asked.Out, "1 Nachrichten aus forged.pkt")) << asked.Out << asked.Err;
}

TEST_F(AnswerCommand, TheLogNamesTheCallersAddressAndEscapesItsWords) {
  auto answer = StartAnswer({"--once"});
  Stranger("3:333/333", "Evil\x1b[2J\x07" "Board");
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_TRUE(Has(answered.Out, "Anruf von 127.0.0.1:")) << answered.Out;
  EXPECT_FALSE(Has(answered.Out, "localhost:23"));
  EXPECT_TRUE(Has(answered.Out, "Evil\\x1b[2J\\x07Board")) << answered.Out;
  EXPECT_FALSE(Has(answered.Out + answered.Err, "\x1b"));
}

TEST_F(AnswerCommand, ASilentCallerKeepsNobodyOutAndSigtermEndsEverySession) {
  TTempDir point;
  CreatePointProfile(point.Path());
  auto answer = StartAnswer();
  ConfigurePoll(point.Path(), Uplink, Point, "geheim", port_);
  TRawCaller silent(port_);
  ASSERT_TRUE(silent.Connected());
  const TProcessResult poll = Harbinet(point.Path(), {"poll"});
  EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  // All callers share 127.0.0.1: beside the silent one, one more is
  // served and the next turned away.
  TRawCaller second(port_), third(port_);
  second.Send(Cmd(TBinkPCommand::M_NUL, "SYS Late"));
  for (int i = 0; i < 400 && !Has(answer->OutSoFar(), "abgewiesen"); ++i) std::this_thread::sleep_for(25ms);

  const auto signalled = std::chrono::steady_clock::now();
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 20s) << "the silent session held the answerer";
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  EXPECT_TRUE(Has(answered.Out, "abgewiesen: zu viele Sitzungen")) << answered.Out;
  const TProcessResult report = Harbinet(hub_.Path(), {"area", "read", "REPORT", "1"});
  EXPECT_TRUE(Has(report.Out, "(2:240/5853.1)")) << report.Out << report.Err;
}

// A point that answers all day: its uplink calls it.
TEST_F(AnswerCommand, CommandsRunBetweenSessionsAndEachSessionSendsWhatWasWrittenMeanwhile) {
  TTempDir point;
  CreatePointProfile(point.Path());
  ConfigurePoll(point.Path(), Uplink, Point, "geheim", 0);
  auto answer = StartAnswer({}, point.Path());
  ConfigurePoll(hub_.Path(), Point, Uplink, "geheim", port_);
  const fs::path body = point.Path() / "body.txt";
  std::ofstream(body) << "Written while the answerer waits\n";
  const TProcessResult post = Harbinet(point.Path(), {"post", "--area", "NETMAIL", "--to", "Uplink Sysop", "--to-addr",
                                                      "2:240/5853", "--subject", "Meanwhile", "--file", body.string()});
  EXPECT_EQ(post.Status, 0) << post.Out << post.Err;
  const TProcessResult toss = Harbinet(point.Path(), {"toss"});
  EXPECT_EQ(toss.Status, 0) << toss.Out << toss.Err;

  const TProcessResult poll = Harbinet(hub_.Path(), {"poll"});
  EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  Harbinet(hub_.Path(), {"toss"});
  const TProcessResult read = Harbinet(hub_.Path(), {"area", "read", "NETMAIL", "1"});
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  EXPECT_TRUE(Has(read.Out, "Meanwhile")) << read.Out << read.Err << answered.Out << poll.Out;
}

TEST_F(AnswerCommand, ACommandWaitsForARunningSessionInsteadOfFailing) {
  SetLoginTimeout(3);
  auto answer = StartAnswer();
  TRawCaller silent(port_);
  ASSERT_TRUE(silent.Connected());
  for (int i = 0; i < 400 && !Has(answer->OutSoFar(), "Anruf von"); ++i) std::this_thread::sleep_for(25ms);
  // The silent caller's session holds the profile until its login time
  // runs out; the toss waits for it.
  const TProcessResult toss = Harbinet(hub_.Path(), {"toss"});
  EXPECT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  EXPECT_TRUE(Has(answered.Out, "Anruf von 127.0.0.1:")) << answered.Out;
}

}  // namespace
