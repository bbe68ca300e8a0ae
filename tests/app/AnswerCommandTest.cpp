// "harbinet answer" against hostile callers over loopback: a caller
// without a password delivers nothing to the inbound the toss takes and
// makes nothing in the outbound; allowed, its files land in the
// unprotected inbound, which only "toss --unprotected" imports, and no
// more files a session than allowed; the log
// names each caller's IP address and shows the remote's words with control
// characters escaped; strangers get one summary report, not one each;
// SIGTERM ends the command with sessions running. Callers that have not
// logged in hold nothing: crowds of silent callers and connect floods
// against both listeners never keep the uplink out (plain and TLS), a
// command runs beside an idle caller, and an address whose login was
// refused is refused at once. Between sessions the profile is free: a
// command waits for a running session, saying what for, and each session
// first exports what was written meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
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

// A raw TCP connection to 127.0.0.1 (from the loopback address `source`)
// that sends what a test scripts.
class TRawCaller {
public:
  explicit TRawCaller(uint16_t port, const std::string& source = "127.0.0.1")
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~TRawCaller() { ::close(fd_); }
  bool Connected() const { return connected_; }
  int Socket() const { return fd_; }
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

// The loopback source address of attacker `n` (0 to 29): 127.0.0.2 on.
std::string AttackerAddress(size_t n) { return "127.0.0." + std::to_string(2 + n % 30); }

bool HasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 at{};
  at.sin6_family = AF_INET6;
  at.sin6_addr = in6addr_loopback;
  const bool has = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  if (fd >= 0) ::close(fd);
  return has;
}

// Connects to [::1]:`port` and hangs up at once.
void TouchIpv6(uint16_t port) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(port);
  to.sin6_addr = in6addr_loopback;
  (void)!::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ::close(fd);
}

// What attacks the answering side while it runs (or nothing, for a
// measure to compare with): 30 silent callers from
// 30 addresses, each connected again as soon as it is closed, or callers
// that connect and hang up as fast as they can on both listeners.
class TAttack {
public:
  enum class TKind { None, SilentCrowd, ConnectFlood };
  TAttack(TKind kind, uint16_t port) {
    thread_ = std::jthread([this, kind, port](std::stop_token stop) {
      if (kind == TKind::SilentCrowd) Crowd(port, stop);
      else if (kind == TKind::ConnectFlood) Flood(port, stop);
    });
  }
  // Connections made so far.
  size_t Connections() const { return connections_; }

private:
  void Crowd(uint16_t port, std::stop_token stop) {
    std::vector<std::unique_ptr<TRawCaller>> callers(30);
    while (!stop.stop_requested()) {
      for (size_t i = 0; i < callers.size(); ++i) {
        if (callers[i]) {
          pollfd ready{callers[i]->Socket(), POLLIN, 0};
          char buffer[4096];
          if (::poll(&ready, 1, 0) <= 0 || ::recv(callers[i]->Socket(), buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            continue;
        }
        callers[i] = std::make_unique<TRawCaller>(port, AttackerAddress(i));
        ++connections_;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  void Flood(uint16_t port, std::stop_token stop) {
    const bool ipv6 = HasIpv6Loopback();
    for (size_t n = 0; !stop.stop_requested(); ++n) {
      TRawCaller(port, AttackerAddress(n));
      if (ipv6) TouchIpv6(port);
      ++connections_;
    }
  }
  std::atomic<size_t> connections_{0};
  std::jthread thread_;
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
  void Stranger(const std::string& addresses, const std::string& sys = "Evil", const std::string& from = "127.0.0.1") {
    TRawCaller caller(port_, from);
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
  // From another address: the first one is barred for a while now.
  Stranger("3:333/333", "Evil", "127.0.0.2");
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

// Empty files cost no bytes but an inode each: a stranger delivers no more
// files a session than allowed (200 unless the user says otherwise), the
// rest stay with it, said once in the log, and the session ends as usual.
TEST_F(AnswerCommand, AStrangerDeliversNoMoreFilesASessionThanAllowed) {
  AllowUnprotected();
  auto answer = StartAnswer({"--once"});
  TRawCaller caller(port_);
  ASSERT_TRUE(caller.Connected());
  std::string session = Cmd(TBinkPCommand::M_NUL, "SYS Evil") + Cmd(TBinkPCommand::M_ADR, "3:333/333") +
                        Cmd(TBinkPCommand::M_PWD, "-");
  for (int n = 0; n < 250; ++n)
    session += Cmd(TBinkPCommand::M_FILE, "empty" + std::to_string(n) + ".txt 0 1700000000 0");
  caller.Send(session + Cmd(TBinkPCommand::M_EOB, ""));
  const std::string told = caller.ReadToEnd();
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(hub_.Path() / "Unprotected")) files += entry.is_regular_file();
  EXPECT_EQ(files, 200u);
  EXPECT_TRUE(Has(told, "empty249.txt 0 1700000000")) << "the last file is skipped, not silently dropped";
  const std::string refused = "überschreiten die Zahl der Dateien je Sitzung";
  const size_t first = answered.Out.find(refused);
  EXPECT_NE(first, std::string::npos) << answered.Out;
  EXPECT_EQ(answered.Out.find(refused, first + 1), std::string::npos) << "said once";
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

TEST_F(AnswerCommand, CallersThatHaveNotLoggedInHoldNothingAndSigtermEndsEverySession) {
  auto answer = StartAnswer();
  TRawCaller silent(port_);
  ASSERT_TRUE(silent.Connected());
  for (int i = 0; i < 400 && !Has(answer->OutSoFar(), "Anruf von"); ++i) std::this_thread::sleep_for(25ms);
  // Beside an idle caller the profile is free: a command that must not wait
  // runs at once.
  const TProcessResult list = Harbinet(hub_.Path(), {"--wait", "0", "area", "list"});
  EXPECT_EQ(list.Status, 0) << list.Out << list.Err;
  // A caller that hangs up before it speaks is said to have gone; no line
  // with an empty reason.
  TRawCaller(port_, "127.0.0.3");

  const auto signalled = std::chrono::steady_clock::now();
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 20s) << "the silent session held the answerer";
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  EXPECT_FALSE(Has(answered.Out, "TLS nicht möglich: \n")) << answered.Out;
}

// The uplink's correct session gets through every time while the answering
// side is attacked, plain and over TLS. The times are printed for
// comparison; the test's deadlines are generous and time nothing.
TEST_F(AnswerCommand, NoAttackKeepsTheUplinkOut) {
  const struct {
    const char* name;
    TAttack::TKind kind;
    bool tls;
    size_t warmUp, atLeast;  // attacking connections before the first poll, and in all
  } cases[] = {
      {"no attack", TAttack::TKind::None, false, 0, 0},
      {"30 silent callers", TAttack::TKind::SilentCrowd, false, 30, 60},
      {"30 silent callers, TLS", TAttack::TKind::SilentCrowd, true, 30, 60},
      {"connect flood on both listeners", TAttack::TKind::ConnectFlood, false, 30, 0},
      {"connect flood on both listeners, TLS", TAttack::TKind::ConnectFlood, true, 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir point;
    CreatePointProfile(point.Path());
    port_ = FreeLoopbackPort();
    // No host: the default two listeners, on every IPv4 and IPv6 address.
    std::vector<std::string> args = {Program, "--home", hub_.Path().string(), "answer", "--listen", std::to_string(port_)};
    if (c.tls) args.push_back("--tls");
    TProcess answer(args, {BuiltInTexts});
    for (int i = 0; i < 400 && !Has(answer.OutSoFar(), "Warte auf Anrufe"); ++i) std::this_thread::sleep_for(25ms);
    ConfigurePoll(point.Path(), Uplink, Point, "geheim", port_);
    if (c.tls) WriteMailboxTls(point.Path(), {true, port_, "", "", ""});
    std::string times;
    {
      TAttack attack(c.kind, port_);
      for (int i = 0; i < 200 && attack.Connections() < c.warmUp; ++i) std::this_thread::sleep_for(25ms);
      // At least three polls, and for the silent crowd until every silent
      // caller was dropped and has come again.
      const auto deadline = std::chrono::steady_clock::now() + 120s;
      for (int poll = 0; poll < 3 || (attack.Connections() < c.atLeast && std::chrono::steady_clock::now() < deadline);
           ++poll) {
        const auto started = std::chrono::steady_clock::now();
        const TProcessResult polled = Harbinet(point.Path(), {"poll"});
        times += " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count()) +
                 " ms";
        EXPECT_EQ(polled.Status, 0) << polled.Out << polled.Err;
      }
      std::cout << "[ uplink ] " << c.name << ":" << times << " (" << attack.Connections() << " attacking connections)\n";
    }
    answer.Signal(SIGTERM);
    const TProcessResult answered = answer.Wait(60s);
    EXPECT_EQ(answered.Status, 0) << answered.Err;
    EXPECT_FALSE(Has(answered.Out, "TLS nicht möglich: \n"));
  }
}

// After a refused login the address is refused at once, with the reason,
// before anything is held for it; the uplink from its own address is not.
TEST_F(AnswerCommand, AnAddressWhoseLoginWasRefusedIsRefusedAtOnceWithTheReason) {
  TTempDir point;
  CreatePointProfile(point.Path());
  auto answer = StartAnswer();
  ConfigurePoll(point.Path(), Uplink, Point, "geheim", port_);
  {
    TRawCaller guesser(port_, "127.0.0.7");
    guesser.Send(Cmd(TBinkPCommand::M_ADR, "2:240/5853.1") + Cmd(TBinkPCommand::M_PWD, "guess"));
    EXPECT_TRUE(Has(guesser.ReadToEnd(), "Bad password"));
  }
  TRawCaller again(port_, "127.0.0.7");
  const std::string told = again.ReadToEnd();
  EXPECT_TRUE(Has(told, "call again in")) << told;
  EXPECT_FALSE(Has(told, "SYS ")) << "refused before the handshake";
  const TProcessResult poll = Harbinet(point.Path(), {"poll"});
  EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_TRUE(Has(answered.Out, "Anruf von 127.0.0.7:")) << answered.Out;
  EXPECT_TRUE(Has(answered.Out, "abgewiesen: nach abgewiesener Anmeldung erst in ")) << answered.Out;
}

// With one session slot, sessions back to back each find the slot free: it
// is given back when a session ends, before its report and toss.
TEST_F(AnswerCommand, SessionsBackToBackFindTheSlotFree) {
  {
    TWinRegistry store;
    store.Load(hub_.Path() / "harbinet.reg");
    store.WriteInteger("Mailer", "MaxSessions", 1);
    store.WriteInteger("Mailer", "MaxSessionsPerIp", 1);
    store.Save(hub_.Path() / "harbinet.reg");
  }
  TTempDir point;
  CreatePointProfile(point.Path());
  auto answer = StartAnswer();
  ConfigurePoll(point.Path(), Uplink, Point, "geheim", port_);
  for (int i = 0; i < 5; ++i) {
    const TProcessResult poll = Harbinet(point.Path(), {"poll"});
    EXPECT_EQ(poll.Status, 0) << i << poll.Out << poll.Err;
  }
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_FALSE(Has(answered.Out, "zu viele Sitzungen")) << answered.Out;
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

// A caller that logged in holds the profile while its session runs: a
// command waits for it saying what for, and names it when the wait runs out.
TEST_F(AnswerCommand, ACommandWaitsForARunningSessionAndNamesIt) {
  auto answer = StartAnswer();
  TRawCaller uplink(port_);
  uplink.Send(Cmd(TBinkPCommand::M_NUL, "SYS Point") + Cmd(TBinkPCommand::M_ADR, "2:240/5853.1") +
              Cmd(TBinkPCommand::M_PWD, "geheim"));
  std::string got;
  for (int i = 0; i < 400 && !Has(got, "secure"); ++i) {
    pollfd ready{uplink.Socket(), POLLIN, 0};
    char buffer[4096];
    if (::poll(&ready, 1, 25) > 0) {
      const ssize_t n = ::recv(uplink.Socket(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
  }
  ASSERT_TRUE(Has(got, "secure")) << "logged in";
  const std::string holder = "eine angenommene Sitzung mit 2:240/5853.1 (PID " + std::to_string(answer->Pid()) + ")";
  const TProcessResult list = Harbinet(hub_.Path(), {"--wait", "1", "area", "list"});
  EXPECT_EQ(list.Status, 3) << list.Out << list.Err;
  EXPECT_TRUE(Has(list.Err, "warte bis zu 1 s, bis " + holder + " endet")) << list.Err;
  EXPECT_TRUE(Has(list.Err, "ist in Benutzung: " + holder + " hält es noch")) << list.Err;
  answer->Signal(SIGTERM);
  const TProcessResult answered = answer->Wait(60s);
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
}

}  // namespace
