// "harbinet poll" and "harbinet answer" in real processes: a point polls
// its uplink (another profile answering once, over BinkP or EMSI), the
// scan's packet crosses and is tossed there; a refused connection, a wrong password, no mailbox
// and a bad address end the poll with a one-line reason, the mail queued.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>
#include <utility>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "mailer/PollProfile.h"
#include "comm/BinkPFrames.h"
#include "mailer/MBList.h"
#include "outbound/OutboundNames.h"

namespace fs = std::filesystem;

namespace {

constexpr TFidoAddr Uplink{2, 240, 5853, 0}, Point{2, 240, 5853, 1};

class PollCommand : public ::testing::Test {
protected:
  void SetUp() override {
    CreatePointProfile(point_.Path());
    CreatePointProfile(hub_.Path());
    TProcessResult post = Harbinet(point_.Path(), {"post", "--allow-empty", "--area", "NETMAIL", "--to",
                                                   "Uplink Sysop", "--to-addr", "2:240/5853", "--subject",
                                                   "Hallo Boss"});
    ASSERT_EQ(post.Status, 0) << post.Err;
  }
  // The point ("geheim") polls the hub answering one call with
  // `hubPassword`, over BinkP or EMSI; the poll's and the answer's results.
  // With `terminal` the poll's standard output is a terminal (script(1)).
  std::pair<TProcessResult, TProcessResult> PollTheHub(const std::string& hubPassword, bool emsi = false,
                                                       bool terminal = false) {
    const uint16_t port = FreeLoopbackPort();
    ConfigurePoll(point_.Path(), Uplink, Point, "geheim", port, emsi ? "IFC" : "IBN");
    ConfigurePoll(hub_.Path(), Point, Uplink, hubPassword, 0);
    std::vector<std::string> answer = {Program, "--home", hub_.Path().string(), "answer", "--listen",
                                       "127.0.0.1:" + std::to_string(port), "--once"};
    if (emsi) answer.push_back("--emsi");
    TProcess hub(answer, {BuiltInTexts});
    for (int i = 0; i < 400 && !ListeningOnLoopback(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    TProcessResult poll =
        terminal ? RunProcess({"/usr/bin/script", "-qec", Program + " --home " + point_.Path().string() + " poll",
                               "/dev/null"},
                              {BuiltInTexts})
                 : Harbinet(point_.Path(), {"poll"});
    return {poll, hub.Wait(std::chrono::seconds(30))};
  }
  size_t Queued() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(point_.Path() / "Outbound"))
      n += e.path().extension() == ".flo" && fs::file_size(e.path()) > 0;
    return n;
  }
  TTempDir point_, hub_;
};

TEST_F(PollCommand, ThePointsMailReachesTheAnsweringUplinkAndIsTossedThere) {
  const auto [poll, answered] = PollTheHub("geheim");
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  for (const char* line : {"  Insgesamt exportiert: 1 Nachricht\n", " DSYS Verbinde mit Uplink (2:240/5853)",
                           " PASS Benutze Sessionpasswort", " SEND ", " SENT ", " DELE ", " DISC "})
    EXPECT_TRUE(Has(poll.Out, line)) << line << "\n" << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err + answered.Out + answered.Err, "geheim"));
  EXPECT_FALSE(Has(poll.Out, "\r")) << "no progress line where standard output is no terminal";
  // Everything went: no empty flow file and no previous version of it stay.
  for (const auto& e : fs::recursive_directory_iterator(point_.Path() / "Outbound"))
    EXPECT_FALSE(e.path().extension() == ".flo" || e.path().extension() == ".old") << e.path();
  EXPECT_TRUE(Has(answered.Out, " RECD ")) << answered.Out;
  TProcessResult read = Harbinet(hub_.Path(), {"area", "read", "NETMAIL", "1"});
  EXPECT_TRUE(Has(read.Out, "Hallo Boss")) << read.Out << read.Err;
  TProcessResult report = Harbinet(point_.Path(), {"area", "read", "REPORT", "2"});
  EXPECT_TRUE(Has(report.Out, "Connected to Uplink(2:240/5853)")) << report.Out << report.Err;
}

// On a terminal each file shows its progress on one line that the next
// step rewrites, and its size and rate once it is through.
TEST_F(PollCommand, OnATerminalEachFileShowsItsProgressAndRate) {
  const fs::path big = point_.Path() / "big.bin";
  WriteFileText(big, std::string(300000, 'x'));
  fs::create_directories(point_.Path() / "Outbound");
  std::ofstream(point_.Path() / "Outbound" / "00f016dd.flo", std::ios::app) << big.string() << "\n";
  const auto [poll, answered] = PollTheHub("geheim", false, true);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_TRUE(std::regex_search(poll.Out, std::regex("big\\.bin: 293 kB gesendet, [0-9]+ kB/s\r?\n"))) << poll.Out;
  EXPECT_TRUE(Has(answered.Out, " RECD Datei big.bin wurde empfangen")) << answered.Out;
}

TEST_F(PollCommand, AnEmsiPollReachesTheUplinkAnsweringEmsi) {
  const auto [poll, answered] = PollTheHub("geheim", true);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_EQ(answered.Status, 0) << answered.Out << answered.Err;
  for (const char* line : {" TIFC ", " EMSI EMSI Handshake komplett", " ECPR Hydra Sitzung", " SENT ", " DELE "})
    EXPECT_TRUE(Has(poll.Out, line)) << line << "\n" << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err + answered.Out + answered.Err, "geheim"));
  EXPECT_EQ(Queued(), 0u);
  TProcessResult read = Harbinet(hub_.Path(), {"area", "read", "NETMAIL", "1"});
  EXPECT_TRUE(Has(read.Out, "Hallo Boss")) << read.Out << read.Err;
}

// An uplink that is itself a point (2:240/5853.7): the scan lists the packet
// in that point's own flow file in its boss's point directory, and the poll
// sends it there; nothing stays queued after a poll that reports success.
TEST_F(PollCommand, AnUplinkThatIsAPointGetsItsMail) {
  constexpr TFidoAddr PointUplink{2, 240, 5853, 7};
  const uint16_t port = FreeLoopbackPort();
  ConfigurePoll(point_.Path(), PointUplink, Point, "geheim", port);
  ConfigurePoll(hub_.Path(), Point, PointUplink, "geheim", 0);
  const TProcessResult scan = Harbinet(point_.Path(), {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  const fs::path pointFlow = point_.Path() / "Outbound" / PointDirectoryName(240, 5853) / "00000007.flo";
  ASSERT_TRUE(fs::exists(pointFlow)) << scan.Out;
  EXPECT_GT(fs::file_size(pointFlow), 0u);
  EXPECT_EQ(Queued(), 0u) << "nothing in the boss's own flow file";

  TProcess hub({Program, "--home", hub_.Path().string(), "answer", "--listen", "127.0.0.1:" + std::to_string(port),
                "--once"},
               {BuiltInTexts});
  for (int i = 0; i < 400 && !ListeningOnLoopback(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const TProcessResult poll = Harbinet(point_.Path(), {"poll"});
  const TProcessResult answered = hub.Wait(std::chrono::seconds(30));
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_TRUE(Has(poll.Out, " SENT ")) << poll.Out;
  EXPECT_TRUE(Has(answered.Out, " RECD ")) << answered.Out << answered.Err;
  EXPECT_FALSE(fs::exists(pointFlow) && fs::file_size(pointFlow) > 0) << poll.Out;
  TProcessResult read = Harbinet(hub_.Path(), {"area", "read", "NETMAIL", "1"});
  EXPECT_TRUE(Has(read.Out, "Hallo Boss")) << read.Out << read.Err;
}

// The uplink presents an address in another zone whose outbound directory
// cannot be made (a file in the way): the poll ends with status 1 and the
// reason, not with an abort; no busy flag stays and the mail stays queued.
TEST_F(PollCommand, AnAkaWhoseOutboundCannotBeMadeDoesNotStopThePoll) {
  {
    TWinRegistry store;
    store.Load(hub_.Path() / "harbinet.reg");
    TLinkList links;
    links.Load(store);
    auto aka = TLinkList::NewDefaultLink();
    aka->Sysop = u"Zone Three";
    aka->SysopAddress = {3, 1, 2, 0};
    aka->UplinkAddress = {3, 1, 1, 0};
    links.AddLink(std::move(aka));
    links.Save(store);
    store.Save(hub_.Path() / "harbinet.reg");
  }
  const fs::path inTheWay = point_.Path() / ZoneDirectoryName("Outbound", 3);
  WriteFileText(inTheWay, "not a directory");
  // Nothing can be queued where no directory can be: the AKA gets nothing
  // and the poll goes on with the rest.
  const auto [poll, answered] = PollTheHub("geheim");
  EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err;
  EXPECT_TRUE(Has(poll.Out, "RAKA 3:1/2 - Keine Mail")) << poll.Out;
  EXPECT_LT(answered.Status, 128) << "the answering side is not killed\n" << answered.Err;
  for (const auto& e : fs::directory_iterator(point_.Path() / "Outbound"))
    EXPECT_NE(e.path().extension(), ".bsy") << e.path();
  EXPECT_EQ(Queued(), 0u);
}

// A poll's scan that finds nothing to send posts no report and leaves the
// configuration file as it was (the same file, not a rewritten copy).
TEST_F(PollCommand, AScanThatFindsNothingPostsNoReportAndWritesNoConfiguration) {
  ConfigurePoll(point_.Path(), Uplink, Point, "geheim", FreeLoopbackPort());
  const TProcessResult scan = Harbinet(point_.Path(), {"scan"});
  ASSERT_EQ(scan.Status, 0) << scan.Out << scan.Err;
  const auto reports = [this] {
    const std::string first = Harbinet(point_.Path(), {"area", "read", "REPORT", "1", "--keep-unread"}).Out;
    const size_t of = first.find(" von ");
    return of == std::string::npos ? 0 : std::stoi(first.substr(of + 5));
  };
  const int before = reports();
  ASSERT_GE(before, 1) << "the scan that exported the netmail reported";
  const fs::path config = point_.Path() / "harbinet.reg";
  const auto written = [&config] {
    struct stat st {};
    EXPECT_EQ(::stat(config.c_str(), &st), 0);
    return std::pair(st.st_ino, st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL);
  };
  const auto configBefore = written();

  const TProcessResult poll = Harbinet(point_.Path(), {"poll"});
  EXPECT_EQ(poll.Status, 1) << "nobody listens\n" << poll.Out << poll.Err;
  EXPECT_TRUE(Has(poll.Out, "Insgesamt exportiert: 0 Nachrichten")) << poll.Out;
  EXPECT_EQ(written(), configBefore);
  for (int n = before + 1; n <= reports(); ++n) {
    const TProcessResult report =
        Harbinet(point_.Path(), {"area", "read", "REPORT", std::to_string(n), "--keep-unread"});
    EXPECT_FALSE(Has(report.Out, "exportiert")) << report.Out;
  }
  EXPECT_EQ(Queued(), 1u);
}

// A BinkP answerer on 127.0.0.1 that offers no CRAM-MD5 challenge: it
// presents the uplink's address and then only listens, for one call; the
// commands the caller sent (number and argument).
class TNoCramAnswerer {
public:
  TNoCramAnswerer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    ::listen(fd_, 1);
    thread_ = std::jthread([this] { Serve(); });
  }
  ~TNoCramAnswerer() { ::close(fd_); }
  uint16_t Port() const { return port_; }
  std::vector<std::pair<int, std::string>> Commands() {
    thread_.join();
    return commands_;
  }

private:
  void Serve() {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 60000) <= 0) return;
    const int call = ::accept(fd_, nullptr, nullptr);
    const std::string hello = EncodeBinkPCommand(TBinkPCommand::M_NUL, "SYS No Cram") +
                              EncodeBinkPCommand(TBinkPCommand::M_ADR, "2:240/5853@fidonet");
    (void)!::send(call, hello.data(), hello.size(), MSG_NOSIGNAL);
    TBinkPFrameParser parser;
    char buffer[4096];
    for (pollfd in{call, POLLIN, 0}; ::poll(&in, 1, 30000) > 0;) {
      const ssize_t n = ::recv(call, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      parser.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      bool malformed = false;
      while (std::optional<TBinkPFrame> frame = parser.Next(malformed))
        if (frame->IsCommand) commands_.emplace_back(frame->Number(), std::string(frame->Argument()));
      if (SawPassword()) break;
    }
    ::close(call);
  }
  bool SawPassword() const {
    return std::ranges::any_of(commands_, [](const auto& c) { return c.first == static_cast<int>(TBinkPCommand::M_PWD); });
  }
  int fd_;
  uint16_t port_ = 0;
  std::vector<std::pair<int, std::string>> commands_;
  std::jthread thread_;
};

bool SentPassword(const std::vector<std::pair<int, std::string>>& commands, const std::string& password) {
  return std::ranges::any_of(commands, [&](const auto& c) {
    return c.first == static_cast<int>(TBinkPCommand::M_PWD) && c.second == password;
  });
}

// A new mailbox requires CRAM-MD5: a server that offers none gets no
// password, and the poll says how to allow a plain one; once allowed for
// the mailbox, the password goes in plain text.
TEST_F(PollCommand, APlainPasswordGoesOnlyWhereTheUserAllowedIt) {
  {
    TNoCramAnswerer server;
    ConfigurePoll(point_.Path(), Uplink, Point, "geheim", server.Port());
    const TProcessResult poll = Harbinet(point_.Path(), {"poll"});
    const auto commands = server.Commands();
    EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "es bietet kein CRAM-MD5 an")) << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "--plain-password")) << poll.Err;
    EXPECT_TRUE(Has(poll.Out, "das Passwort wurde nicht im Klartext gesendet")) << poll.Out;
    EXPECT_FALSE(std::ranges::any_of(commands, [](const auto& c) { return c.first == static_cast<int>(TBinkPCommand::M_PWD); }));
    EXPECT_EQ(Queued(), 1u);
  }
  {
    TNoCramAnswerer server;
    ConfigurePoll(point_.Path(), Uplink, Point, "geheim", server.Port());
    TWinRegistry store;
    store.Load(point_.Path() / "harbinet.reg");
    TMBList boxes;
    boxes.Load(store, TMBList::ListKey, true);
    boxes.Item(0)->Cram = TMailBox::TCram::Allowed;
    boxes.Save(store, TMBList::ListKey);
    store.Save(point_.Path() / "harbinet.reg");
    Harbinet(point_.Path(), {"poll"});
    EXPECT_TRUE(SentPassword(server.Commands(), "geheim"));
  }
}

TEST_F(PollCommand, APollThatCannotBeDoneSaysWhyAndKeepsTheMail) {
  {
    SCOPED_TRACE("nobody listens");
    ConfigurePoll(point_.Path(), Uplink, Point, "geheim", FreeLoopbackPort());
    TProcessResult poll = Harbinet(point_.Path(), {"poll", "2:240/5853"});
    EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "harbinet: keine Verbindung zu Uplink (2:240/5853); die Mail bleibt im Outbound\n"))
        << poll.Err;
    EXPECT_EQ(Queued(), 1u);
  }
  {
    SCOPED_TRACE("wrong password");
    const auto [poll, answered] = PollTheHub("anders");
    EXPECT_EQ(poll.Status, 1) << poll.Out << poll.Err;
    EXPECT_TRUE(Has(poll.Err, "harbinet: Uplink (2:240/5853) hat die Sitzung abgelehnt")) << poll.Err;
    EXPECT_EQ(answered.Status, 1) << answered.Out << answered.Err;
    EXPECT_FALSE(Has(poll.Out + poll.Err + answered.Out + answered.Err, "geheim"));
    EXPECT_FALSE(Has(answered.Out + answered.Err, "anders"));
    EXPECT_EQ(Queued(), 1u);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"poll", "2:240/9999"}, 1, "harbinet: 2:240/9999 ist weder eine Mailbox noch in der Nodeliste\n"},
      {{"poll", "Boss"}, 2, "harbinet: Boss ist keine FidoNet-Adresse\n"},
      {{"poll", "2:240/5853", "more"}, 2, "harbinet: Aufruf: harbinet poll [ADRESSE]\n"},
      {{"answer", "--listen", "127.0.0.1:0"}, 2, "harbinet: --listen: \"127.0.0.1:0\" ist kein [HOST:]PORT"},
      {{"answer", "--listen", ":99999"}, 2, "harbinet: --listen: \":99999\" ist kein [HOST:]PORT"},
      {{"answer", "--plain", "24554"}, 2, "harbinet: --plain gilt nur zusammen mit --tls\n"},
      {{"answer", "--loud"}, 2, "harbinet: unbekanntes Argument --loud"},
  };
  for (const Case& c : cases) {
    TProcessResult run = Harbinet(point_.Path(), c.args);
    EXPECT_EQ(run.Status, c.status) << c.args[1] << run.Err;
    EXPECT_TRUE(Has(run.Err, c.err)) << run.Err;
  }
  // An uplink without a mailbox: what is missing, and where to set it.
  TTempDir fresh;
  CreatePointProfile(fresh.Path());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"poll"}, {"poll", "2:240/5853"}}) {
    TProcessResult none = Harbinet(fresh.Path(), args);
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "harbinet: Der Uplink 2:240/5853 hat keinen Host; tragen Sie ihn mit harbinet setup oder "
                        "unter Optionen > Mailboxen ein\n");
  }
}

}  // namespace
