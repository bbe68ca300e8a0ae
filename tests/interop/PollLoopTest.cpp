// The whole loop with real peers on 127.0.0.1: binkd and crashmail are the
// uplink 2:5020/1042, the program is its point .7. Mail written with
// "harbinet post" leaves with "harbinet poll" and crashmail tosses it
// whole; mail crashmail writes for the point comes back with the next poll,
// is tossed and reads right. A wrong password and an uplink that is down
// fail the poll with a reason and keep the mail queued; a session broken
// mid-file loses nothing and the next poll completes it.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "FileText.h"
#include "Process.h"
#include "TempDir.h"
#include "app/PointProfile.h"
#include "mailer/PollProfile.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const BinkdProgram = "/usr/sbin/binkd";
const char* const CrashmailProgram = "/usr/bin/crashmail";
const char* const CrashwriteProgram = "/usr/bin/crashwrite";
const std::string Program = HARBINET_BINARY;

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1042, 7};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Relays one connection from `listenPort` to `targetPort`, cutting both
// sides once more than `cutAfter` bytes went from the caller to the target.
class TCuttingRelay {
public:
  TCuttingRelay(uint16_t targetPort, size_t cutAfter) : target_(targetPort), cutAfter_(cutAfter) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    socklen_t size = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this] { Run(); });
  }
  ~TCuttingRelay() { ::close(listener_); }
  uint16_t Port() const { return port_; }
  bool Cut() const { return cut_; }

private:
  static sockaddr_in Address(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  void Run() {
    pollfd wait{listener_, POLLIN, 0};
    if (::poll(&wait, 1, 30000) != 1) return;
    const int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int remote = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address(target_);
    if (caller < 0 || ::connect(remote, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    size_t forwarded = 0;
    char buffer[16384];
    for (;;) {
      pollfd fds[2] = {{caller, POLLIN, 0}, {remote, POLLIN, 0}};
      if (::poll(fds, 2, 30000) <= 0) break;
      const int from = (fds[0].revents != 0) ? caller : remote;
      const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      if (from == caller && (forwarded += static_cast<size_t>(got)) > cutAfter_) {
        cut_ = true;
        break;
      }
      if (::send(from == caller ? remote : caller, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) break;
    }
    ::close(caller);
    ::close(remote);
  }
  int listener_ = -1;
  uint16_t port_ = 0, target_;
  size_t cutAfter_;
  std::atomic<bool> cut_{false};
  std::jthread thread_;
};

class PollLoopTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {BinkdProgram, CrashmailProgram, CrashwriteProgram}) {
      if (::access(program, X_OK) == 0) continue;
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true")
        FAIL() << program << " is missing: install the Debian packages binkd and crashmail (scripts/setup)";
      GTEST_SKIP() << program << " is not installed (Debian packages binkd, crashmail); run scripts/setup";
    }
    home_ = dir_.Path() / "point";
    hub_ = dir_.Path() / "hub";
    fs::create_directories(home_);
    for (const char* sub : {"in", "in-unsec", "tmp", "outb", "pkt", "msg", "ctmp"}) fs::create_directories(hub_ / sub);
    CreatePointProfile(home_);
    port_ = FreeLoopbackPort();
    ConfigurePoll(home_, Hub, Point, "secret", port_);
    const std::string D = hub_.string();
    WriteFileText(hub_ / "binkd.cfg",
                  "domain fidonet " + D + "/outb 2\naddress 2:5020/1042@fidonet\nsysname \"Loop Hub\"\n"
                  "sysop \"Test Sysop\"\nlocation \"Loopback\"\nnodeinfo 115200,TCP,BINKP\n"
                  "log " + D + "/binkd.log\nloglevel 4\nconlog 0\n"
                  "inbound " + D + "/in\ninbound-nonsecure " + D + "/in-unsec\ntemp-inbound " + D + "/tmp\n"
                  "pid-file " + D + "/binkd.pid\ntimeout 20s\niport " + std::to_string(port_) +
                  "\nlisten 127.0.0.1\nnode 2:5020/1042.7@fidonet - secret\n");
    WriteFileText(hub_ / "prefs",
                  "SYSOP \"Test Sysop\"\nLOGFILE \"" + D + "/crashmail.log\"\nLOGLEVEL 6\n"
                  "DUPEFILE \"" + D + "/dupes\" 200\nDUPEMODE BAD\n"
                  "INBOUND \"" + D + "/in\"\nOUTBOUND \"" + D + "/outb\"\nTEMPDIR \"" + D + "/ctmp\"\n"
                  "CREATEPKTDIR \"" + D + "/ctmp\"\nPACKETDIR \"" + D + "/pkt\"\n"
                  "AKA 2:5020/1042\nDOMAIN \"fidonet\"\n"
                  "NODE 2:5020/1042.7 \"\" \"\"\nNODE 2:5020/1042.8 \"\" \"\"\n"
                  "NETMAIL \"NETMAIL\" 2:5020/1042 MSG \"" + D + "/msg/netmail\"\n"
                  "AREA \"BAD\" 2:5020/1042 MSG \"" + D + "/msg/bad\"\n"
                  "AREA \"RU.FIDO\" 2:5020/1042 MSG \"" + D + "/msg/ru.fido\"\nEXPORT 2:5020/1042.7 2:5020/1042.8\n");
  }
  void TearDown() override {
    if (binkd_) {
      binkd_->Signal(SIGTERM);
      binkd_->Wait(20s);
    }
  }

  void StartBinkd() {
    binkd_ = std::make_unique<TProcess>(std::vector<std::string>{BinkdProgram, "-s", "-q", (hub_ / "binkd.cfg").string()},
                                        std::vector<std::string>{});
    for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(ListeningOnLoopback(port_)) << binkd_->ErrSoFar() << ReadFileText(hub_ / "binkd.log");
  }
  void StopBinkd() {
    binkd_->Signal(SIGTERM);
    binkd_->Wait(20s);
    binkd_.reset();
  }

  TProcessResult Harbinet(std::vector<std::string> args) {
    args.insert(args.begin(), {Program, "--home", home_.string()});
    return RunProcess(args, {"HARBINET_LANG=Deutsch"});
  }
  void Post(std::vector<std::string> args) {
    args.insert(args.begin(), {"post", "--allow-empty"});
    TProcessResult post = Harbinet(args);
    ASSERT_EQ(post.Status, 0) << post.Err;
  }
  TProcessResult Crashmail() {
    return RunProcess({CrashmailProgram, "SETTINGS", (hub_ / "prefs").string(), "TOSS"});
  }
  // The messages of a crashmail *.msg area, as text.
  std::string MsgArea(const std::string& name) const {
    std::string all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(hub_ / "msg" / name, ec))
      if (entry.path().extension() == ".msg") all += ReadFileText(entry.path()) + "\n";
    return all;
  }
  // Files listed for the uplink in the point's outbound.
  size_t Queued() const { return ReadFlowLines(home_ / "Outbound" / "139c0412.flo").size(); }
  std::string Logs() const { return ReadFileText(hub_ / "binkd.log") + ReadFileText(hub_ / "crashmail.log"); }

  TTempDir dir_;
  fs::path home_, hub_;
  uint16_t port_ = 0;
  std::unique_ptr<TProcess> binkd_;
};

TEST_F(PollLoopTest, MailGoesUpAndComesBackThroughBinkdAndCrashmail) {
  Post({"--area", "RU.FIDO", "--to", "All", "--subject", "Echo from the point", "--charset", "UTF-8", "--file",
        "/dev/null"});
  WriteFileText(dir_.Path() / "netmail.txt", "Hello boss,\nthis came by BinkP.\n");
  Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject", "Netmail up", "--file",
        (dir_.Path() / "netmail.txt").string()});
  ASSERT_NO_FATAL_FAILURE(StartBinkd());

  TProcessResult poll = Harbinet({"poll"});
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Logs();
  EXPECT_TRUE(Has(poll.Out, " SESS Sitzung etabliert")) << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err, "secret"));
  EXPECT_EQ(Queued(), 0u);
  TProcessResult toss = Crashmail();
  ASSERT_EQ(toss.Status, 0) << toss.Out << Logs();
  EXPECT_EQ(MsgArea("bad"), "") << Logs();
  EXPECT_TRUE(Has(MsgArea("ru.fido"), "Echo from the point")) << Logs();
  const std::string netmail = MsgArea("netmail");
  EXPECT_TRUE(Has(netmail, "Netmail up")) << Logs();
  EXPECT_TRUE(Has(netmail, "Hello boss,\rthis came by BinkP.\r")) << netmail;

  // Another point of the hub writes into the echo; crashmail queues it for .7.
  WriteFileText(dir_.Path() / "down.txt", "Hello point seven\n");
  TProcessResult write = RunProcess({CrashwriteProgram, "DIR", (hub_ / "in").string(), "TEXT",
                                     (dir_.Path() / "down.txt").string(), "FROMNAME", "Other Point", "FROMADDR",
                                     "2:5020/1042.8", "TONAME", "All", "SUBJECT", "Echo for the point", "AREA",
                                     "RU.FIDO", "ORIGIN", "Other", "PKTFROMADDR", "2:5020/1042.8", "PKTTOADDR",
                                     "2:5020/1042"});
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  ASSERT_EQ(Crashmail().Status, 0) << Logs();
  ASSERT_TRUE(fs::exists(hub_ / "outb" / "139c0412.pnt" / "00000007.flo")) << Logs();

  TProcessResult again = Harbinet({"poll"});
  ASSERT_EQ(again.Status, 0) << again.Out << again.Err << Logs();
  EXPECT_TRUE(Has(again.Out, " RECD ")) << again.Out;
  EXPECT_TRUE(Has(again.Out, "Die Area RU.FIDO hat 1 Nachricht empfangen")) << again.Out;
  TProcessResult read = Harbinet({"area", "read", "RU.FIDO", "2"});
  ASSERT_EQ(read.Status, 0) << read.Err;
  EXPECT_TRUE(Has(read.Out, "Echo for the point")) << read.Out;
  EXPECT_TRUE(Has(read.Out, "Hello point seven")) << read.Out;
  EXPECT_TRUE(Has(read.Out, "Other Point")) << read.Out;
}

TEST_F(PollLoopTest, FailedPollsKeepTheMailAndABrokenFileIsCompletedNextTime) {
  // Not empty: crashmail kills an empty netmail, and the text goes as given.
  WriteFileText(dir_.Path() / "queued.txt", "Waiting for the uplink.\n");
  Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject", "Queued", "--file",
        (dir_.Path() / "queued.txt").string()});
  {
    SCOPED_TRACE("the uplink is down");
    TProcessResult poll = Harbinet({"poll"});
    EXPECT_EQ(poll.Status, 1) << poll.Out;
    EXPECT_TRUE(Has(poll.Err, "harbinet: keine Verbindung zu Uplink (2:5020/1042); die Mail bleibt im Outbound\n"))
        << poll.Err;
    EXPECT_EQ(Queued(), 1u);
  }
  ASSERT_NO_FATAL_FAILURE(StartBinkd());
  {
    SCOPED_TRACE("a wrong password");
    ConfigurePoll(home_, Hub, Point, "not the secret", port_);
    TProcessResult poll = Harbinet({"poll"});
    EXPECT_EQ(poll.Status, 1) << poll.Out;
    EXPECT_TRUE(Has(poll.Err, "harbinet: Uplink (2:5020/1042) hat die Sitzung abgelehnt")) << poll.Err;
    EXPECT_FALSE(Has(poll.Out + poll.Err, "not the secret"));
    EXPECT_EQ(Queued(), 1u);
    EXPECT_TRUE(fs::is_empty(hub_ / "in")) << Logs();
  }
  // A big file after the packet; the relay cuts the session inside it.
  // Random bytes: compression must not shrink the file below the cut.
  std::mt19937 random(21);
  std::string big(3 << 20, '\0');
  for (char& byte : big) byte = static_cast<char>(random());
  const fs::path bigFile = dir_.Path() / "files" / "big.bin";
  fs::create_directories(bigFile.parent_path());
  WriteFileText(bigFile, big);
  std::ofstream(home_ / "Outbound" / "139c0412.flo", std::ios::app) << bigFile.string() << "\n";
  {
    SCOPED_TRACE("broken mid-file");
    TCuttingRelay relay(port_, 1 << 20);
    ConfigurePoll(home_, Hub, Point, "secret", relay.Port());
    TProcessResult poll = Harbinet({"poll"});
    EXPECT_TRUE(relay.Cut());
    EXPECT_EQ(poll.Status, 1) << poll.Out;
    EXPECT_TRUE(Has(poll.Err, "harbinet: die Sitzung mit Uplink (2:5020/1042) brach ab")) << poll.Err;
    EXPECT_FALSE(fs::exists(hub_ / "in" / "big.bin"));
    // Lines go in their order: the packet before the big file went through.
    bool packetArrived = false;
    for (const auto& entry : fs::directory_iterator(hub_ / "in"))
      packetArrived = packetArrived || entry.path().extension() == ".pkt";
    EXPECT_TRUE(packetArrived) << Logs();
    // The packet's line is done when its receipt came back before the cut;
    // when not, it stays listed and goes again. The big file stays listed.
    EXPECT_GE(Queued(), 1u);
    EXPECT_LE(Queued(), 2u);
    EXPECT_TRUE(fs::exists(bigFile));
  }
  ConfigurePoll(home_, Hub, Point, "secret", port_);
  TProcessResult poll = Harbinet({"poll"});
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Logs();
  EXPECT_TRUE(ReadFileText(hub_ / "in" / "big.bin") == big) << Logs();
  EXPECT_TRUE(std::regex_search(Logs(), std::regex("receiving big.bin \\(3145728 byte\\(s\\), off [1-9]")))
      << "resumed, not sent again: " << Logs();
  // Our log says where the file went on from, and its rate once through.
  EXPECT_TRUE(std::regex_search(poll.Out, std::regex(" SRES Datei big\\.bin wird ab Byte [1-9][0-9]* weiter gesendet\n")))
      << poll.Out;
  EXPECT_TRUE(std::regex_search(poll.Out, std::regex(" SENT Datei big\\.bin wurde gesendet, [1-9][0-9]* Bytes/s\n")))
      << poll.Out;
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(fs::exists(bigFile)) << "listed without ^: kept";
  ASSERT_EQ(Crashmail().Status, 0);
  EXPECT_TRUE(Has(MsgArea("netmail"), "Queued")) << Logs();
}

// An uplink that is itself a point (binkd as 2:5020/1042.7, this program
// its point .8): the mail goes through the uplink's own flow file in its
// boss's point directory and leaves with the poll, which ends only when
// it went; the file binkd has for us continues from the part a broken
// session left, and the log says from where.
TEST_F(PollLoopTest, AnUplinkThatIsAPointGetsItsMailAndAResumeIsLogged) {
  constexpr TFidoAddr PointUplink{2, 5020, 1042, 7}, OwnPoint{2, 5020, 1042, 8};
  ConfigurePoll(home_, PointUplink, OwnPoint, "secret", port_);
  std::string config = ReadFileText(hub_ / "binkd.cfg");
  config = std::regex_replace(config, std::regex("address 2:5020/1042@"), "address 2:5020/1042.7@");
  config = std::regex_replace(config, std::regex("node 2:5020/1042\\.7@"), "node 2:5020/1042.8@");
  WriteFileText(hub_ / "binkd.cfg", config);
  WriteFileText(dir_.Path() / "up.txt", "Hello, point uplink.\n");
  Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042.7", "--subject", "To the point uplink",
        "--file", (dir_.Path() / "up.txt").string()});
  std::mt19937 random(8);
  std::string bytes(300000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  const fs::path offered = dir_.Path() / "files" / "offer.bin";
  fs::create_directories(offered.parent_path());
  WriteFileText(offered, bytes);
  struct stat st {};
  ASSERT_EQ(::stat(offered.c_str(), &st), 0);
  fs::create_directories(hub_ / "outb" / "139c0412.pnt");
  WriteFileText(hub_ / "outb" / "139c0412.pnt" / "00000008.flo", offered.string() + "\n");
  fs::create_directories(home_ / "Inbound");
  // The part a broken session with this uplink left (parts are kept per remote).
  WriteFileText(home_ / "Inbound" / ("offer.bin.300000." + std::to_string(st.st_mtime) + ".2-5020-1042-7.part"),
                bytes.substr(0, 123456));
  ASSERT_NO_FATAL_FAILURE(StartBinkd());

  TProcessResult poll = Harbinet({"poll"});
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Logs();
  bool packetArrived = false;
  for (const auto& entry : fs::directory_iterator(hub_ / "in"))
    packetArrived = packetArrived || entry.path().extension() == ".pkt";
  EXPECT_TRUE(packetArrived) << poll.Out << Logs();
  for (const auto& entry : fs::recursive_directory_iterator(home_ / "Outbound"))
    EXPECT_NE(entry.path().extension(), ".flo") << entry.path() << " left after the poll";
  EXPECT_TRUE(ReadFileText(home_ / "Inbound" / "offer.bin") == bytes) << poll.Out;
  EXPECT_TRUE(Has(poll.Out, " RRES Datei offer.bin wird ab Byte 123456 weiter empfangen\n")) << poll.Out;
}

// Many small files each way in one poll: every one arrives once, none is
// stored twice, and each side's list of files to send is done.
TEST_F(PollLoopTest, ManySmallFilesGoBothWaysAndEachArrivesOnce) {
  constexpr int Count = 300;
  const fs::path up = dir_.Path() / "up", down = dir_.Path() / "down";
  fs::create_directories(up);
  fs::create_directories(down);
  fs::create_directories(home_ / "Outbound");
  fs::create_directories(hub_ / "outb" / "139c0412.pnt");
  std::string upFlow, downFlow;
  for (int i = 0; i < Count; ++i) {
    const std::string name = "f" + std::to_string(1000 + i) + ".txt";
    WriteFileText(up / name, "up " + name + std::string(static_cast<size_t>(i * 13), 'u'));
    WriteFileText(down / name, "down " + name + std::string(static_cast<size_t>(i * 7), 'd'));
    upFlow += "^" + (up / name).string() + "\r\n";
    downFlow += "^" + (down / name).string() + "\n";
  }
  WriteFileText(home_ / "Outbound" / "139c0412.flo", upFlow);
  WriteFileText(hub_ / "outb" / "139c0412.pnt" / "00000007.flo", downFlow);
  ASSERT_NO_FATAL_FAILURE(StartBinkd());

  TProcessResult poll = Harbinet({"poll"});
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Logs();
  auto names = [](const fs::path& directory) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory))
      if (entry.path().extension() == ".txt") found.insert(entry.path().filename().string());
    return found;
  };
  const std::set<std::string> atHub = names(hub_ / "in"), atPoint = names(home_ / "Inbound");
  EXPECT_EQ(atHub.size(), static_cast<size_t>(Count)) << Logs();
  EXPECT_EQ(atPoint.size(), static_cast<size_t>(Count)) << poll.Out;
  for (int i = 0; i < Count; ++i) {
    const std::string name = "f" + std::to_string(1000 + i) + ".txt";
    EXPECT_EQ(ReadFileText(hub_ / "in" / name), "up " + name + std::string(static_cast<size_t>(i * 13), 'u'));
    EXPECT_EQ(ReadFileText(home_ / "Inbound" / name), "down " + name + std::string(static_cast<size_t>(i * 7), 'd'));
  }
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(fs::is_empty(up)) << "each sent file listed with ^ is deleted";
  EXPECT_TRUE(fs::is_empty(down)) << Logs();
}

// A profile made by "harbinet setup" alone, nothing written into its
// configuration by the test: it polls binkd, its netmail reaches the hub and
// the hub's echomail for it comes back.
TEST_F(PollLoopTest, AProfileSetUpBySetupAlonePollsBinkdAndExchangesMail) {
  const fs::path fresh = dir_.Path() / "fresh";
  const fs::path passwords = dir_.Path() / "passwords";
  WriteFileText(passwords, "secret\n");
  home_ = fresh;
  TProcessResult setup = Harbinet({"setup", "--address", "2:5020/1042.7", "--name", "Fresh Point", "--uplink",
                                   "2:5020/1042", "--host", "127.0.0.1:" + std::to_string(port_), "--password-file",
                                   passwords.string()});
  ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  EXPECT_FALSE(Has(setup.Out, "secret"));
  WriteFileText(dir_.Path() / "up.txt", "Set up from the shell.\n");
  Post({"--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject", "From setup", "--file",
        (dir_.Path() / "up.txt").string()});
  ASSERT_NO_FATAL_FAILURE(StartBinkd());

  TProcessResult poll = Harbinet({"poll"});
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Logs();
  // binkd heard the build's one version in the handshake.
  EXPECT_TRUE(Has(ReadFileText(hub_ / "binkd.log"), "Harbinet/" HARBINET_VERSION)) << Logs();
  ASSERT_EQ(Crashmail().Status, 0) << Logs();
  const std::string netmail = MsgArea("netmail");
  EXPECT_TRUE(Has(netmail, "From setup")) << Logs();
  EXPECT_TRUE(Has(netmail, "Set up from the shell.\r")) << netmail;

  WriteFileText(dir_.Path() / "down.txt", "Welcome, fresh point\n");
  TProcessResult write = RunProcess({CrashwriteProgram, "DIR", (hub_ / "in").string(), "TEXT",
                                     (dir_.Path() / "down.txt").string(), "FROMNAME", "Other Point", "FROMADDR",
                                     "2:5020/1042.8", "TONAME", "All", "SUBJECT", "Hello fresh", "AREA", "RU.FIDO",
                                     "ORIGIN", "Other", "PKTFROMADDR", "2:5020/1042.8", "PKTTOADDR", "2:5020/1042"});
  ASSERT_EQ(write.Status, 0) << write.Out << write.Err;
  ASSERT_EQ(Crashmail().Status, 0) << Logs();
  TProcessResult again = Harbinet({"poll"});
  ASSERT_EQ(again.Status, 0) << again.Out << again.Err << Logs();
  TProcessResult read = Harbinet({"area", "read", "RU.FIDO", "1"});
  ASSERT_EQ(read.Status, 0) << read.Out << read.Err << again.Out;
  EXPECT_TRUE(Has(read.Out, "Welcome, fresh point")) << read.Out;
}

}  // namespace
