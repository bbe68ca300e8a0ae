// BinkP over TLS with real peers on 127.0.0.1: binkd behind stunnel is the
// uplink 2:5020/1042 and the program its point .7. A poll over TLS
// exchanges mail and pins the uplink's self-signed certificate; a wrong
// pinned fingerprint refuses the session before a byte of BinkP moves; a
// plain poll still works beside it. The other way round, openssl s_client
// and binkd (through stunnel as a TLS client) call "harbinet answer --tls",
// which keeps a plain listener beside the TLS one. Last, the program's two
// sides talk over TLS and plain BinkP on the IPv6 loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "BinkdPeer.h"
#include "FileText.h"
#include "TempDir.h"
#include "TlsPeers.h"
#include "app/PointProfile.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string Program = HARBINET_BINARY;
constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1042, 7};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool HasFileEnding(const fs::path& directory, const std::string& ending) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (entry.path().filename().string().ends_with(ending)) return true;
  return false;
}

class TlsBinkP : public ::testing::Test {
protected:
  void SetUp() override {
    REQUIRE_PROGRAMS(BinkdProgram, StunnelProgram, OpenSslProgram);
    home_ = dir_.Path() / "point";
    hub_ = dir_.Path() / "hub";
    fs::create_directories(home_);
    fs::create_directories(hub_);
    CreatePointProfile(home_);
  }
  void TearDown() override {
    for (auto* process : {&stunnel_, &binkd_, &answer_}) {
      if (!*process) continue;
      (*process)->Signal(SIGTERM);
      (*process)->Wait(20s);
    }
  }
  TProcessResult Harbinet(const fs::path& home, std::vector<std::string> args) {
    args.insert(args.begin(), {Program, "--home", home.string()});
    return RunProcess(args, {"HARBINET_LANG=Deutsch"});
  }
  // A netmail for the hub, which the next poll exports first.
  void PostNetmail() {
    WriteFileText(dir_.Path() / "netmail.txt", "Over TLS\n");
    const TProcessResult post = Harbinet(home_, {"post", "--area", "NETMAIL", "--to", "Test Sysop", "--to-addr",
                                                 "2:5020/1042", "--subject", "Sealed", "--file",
                                                 (dir_.Path() / "netmail.txt").string()});
    ASSERT_EQ(post.Status, 0) << post.Err;
  }
  // A file the hub has for the point.
  void HubFileForPoint(const std::string& name) {
    WriteFileText(hub_ / name, "from the hub\n");
    fs::create_directories(hub_ / "outb" / "139c0412.pnt");
    WriteFileText(hub_ / "outb" / "139c0412.pnt" / "00000007.flo", "^" + (hub_ / name).string() + "\n");
  }
  size_t Queued() const { return ReadFlowLines(home_ / "Outbound" / "139c0412.flo").size(); }
  // binkd as the hub on a plain port, stunnel in front of it on another.
  void StartTlsUplink() {
    plainPort_ = FreeLoopbackPort();
    WriteWholeFile(hub_ / "binkd.cfg", BinkdConfigFor(hub_, "2:5020/1042", "2:5020/1042.7", "secret", plainPort_, true));
    binkd_ = std::make_unique<TProcess>(std::vector<std::string>{BinkdProgram, "-s", "-q", (hub_ / "binkd.cfg").string()},
                                        std::vector<std::string>{});
    ASSERT_TRUE(WaitListening(plainPort_)) << binkd_->ErrSoFar();
    fingerprint_ = MakeCertificate(dir_.Path(), "uplink");
    ASSERT_FALSE(fingerprint_.empty());
    tlsPort_ = FreeLoopbackPort();
    stunnel_ = StartStunnel(dir_.Path(), "uplink", tlsPort_, plainPort_, false);
    ASSERT_TRUE(ListeningOnLoopback(tlsPort_)) << stunnel_->ErrSoFar() << ReadFileText(dir_.Path() / "uplink.log");
    ConfigurePoll(home_, Hub, Point, "secret", plainPort_);
  }
  std::string Logs() const { return ReadFileText(hub_ / "binkd.log") + ReadFileText(dir_.Path() / "uplink.log"); }

  TTempDir dir_;
  fs::path home_, hub_;
  uint16_t plainPort_ = 0, tlsPort_ = 0;
  std::string fingerprint_;
  std::unique_ptr<TProcess> binkd_, stunnel_, answer_;
};

TEST_F(TlsBinkP, APollOverTlsExchangesMailAndPinsTheCertificateAndPlainStillWorks) {
  ASSERT_NO_FATAL_FAILURE(StartTlsUplink());
  WriteMailboxTls(home_, {true, tlsPort_, "", "", ""});
  ASSERT_NO_FATAL_FAILURE(PostNetmail());
  HubFileForPoint("hello.txt");

  const TProcessResult first = Harbinet(home_, {"poll"});
  ASSERT_EQ(first.Status, 0) << first.Out << first.Err << Logs();
  EXPECT_TRUE(Has(first.Out, "127.0.0.1:" + std::to_string(tlsPort_))) << first.Out;
  EXPECT_TRUE(Has(first.Out, "erstes Zertifikat " + fingerprint_)) << first.Out;
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(HasFileEnding(hub_ / "in", ".pkt")) << "the netmail reached binkd\n" << Logs();
  EXPECT_EQ(ReadFileText(home_ / "Inbound" / "hello.txt"), "from the hub\n");
  EXPECT_EQ(ReadMailboxTls(home_).Pinned, fingerprint_) << "pinned after the first successful session";

  const TProcessResult again = Harbinet(home_, {"poll"});
  EXPECT_EQ(again.Status, 0) << again.Out << again.Err;
  EXPECT_TRUE(Has(again.Out, "Zertifikat " + fingerprint_ + " wie gespeichert")) << again.Out;

  WriteMailboxTls(home_, {false, tlsPort_, fingerprint_, "", ""});
  const TProcessResult plain = Harbinet(home_, {"poll"});
  EXPECT_EQ(plain.Status, 0) << plain.Out << plain.Err;
  EXPECT_TRUE(Has(plain.Out, "127.0.0.1:" + std::to_string(plainPort_))) << plain.Out;
  EXPECT_FALSE(Has(plain.Out, "Zertifikat")) << plain.Out;
}

TEST_F(TlsBinkP, AWrongPinnedFingerprintRefusesTheSessionAndMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(StartTlsUplink());
  const std::string stale(fingerprint_.size(), '0');
  WriteMailboxTls(home_, {true, tlsPort_, stale, "", ""});
  ASSERT_NO_FATAL_FAILURE(PostNetmail());
  HubFileForPoint("kept.txt");

  const TProcessResult poll = Harbinet(home_, {"poll"});
  EXPECT_NE(poll.Status, 0);
  EXPECT_TRUE(Has(poll.Err, "Das Zertifikat hat sich geändert: " + fingerprint_ + " statt " + stale)) << poll.Err;
  EXPECT_EQ(Queued(), 1u) << "the netmail stays queued";
  EXPECT_FALSE(HasFileEnding(hub_ / "in", ".pkt")) << Logs();
  EXPECT_FALSE(fs::exists(home_ / "Inbound" / "kept.txt"));
  EXPECT_TRUE(fs::exists(hub_ / "kept.txt")) << "binkd sent nothing";
  const TMailboxTls stored = ReadMailboxTls(home_);
  EXPECT_EQ(stored.Pinned, stale) << "only the user accepts a new certificate";
  EXPECT_EQ(stored.Offered, fingerprint_);

  WriteMailboxTls(home_, {true, tlsPort_, stored.Offered, "", ""});
  const TProcessResult accepted = Harbinet(home_, {"poll"});
  EXPECT_EQ(accepted.Status, 0) << accepted.Out << accepted.Err;
  EXPECT_EQ(Queued(), 0u);
}

TEST_F(TlsBinkP, OpensslAndBinkdBehindStunnelCallTheTlsAnsweringSide) {
  ConfigurePoll(home_, Hub, Point, "secret", 0);
  const uint16_t tlsPort = FreeLoopbackPort(), plainPort = FreeLoopbackPort();
  answer_ = std::make_unique<TProcess>(
      std::vector<std::string>{Program, "--home", home_.string(), "answer", "--tls", "--listen",
                               "127.0.0.1:" + std::to_string(tlsPort), "--plain", "127.0.0.1:" + std::to_string(plainPort)},
      std::vector<std::string>{"HARBINET_LANG=Deutsch"});
  for (int i = 0; i < 400 && !(ListeningOnLoopback(tlsPort) && ListeningOnLoopback(plainPort)); ++i)
    std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(ListeningOnLoopback(tlsPort) && ListeningOnLoopback(plainPort)) << answer_->ErrSoFar();
  const fs::path certificate = home_ / "harbinet-tls.crt";
  for (const fs::path& file : {certificate, home_ / "harbinet-tls.key"}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }

  const std::string address = "127.0.0.1:" + std::to_string(tlsPort);
  const TProcessResult modern = RunProcess({OpenSslProgram, "s_client", "-connect", address});
  EXPECT_EQ(modern.Status, 0) << modern.Out << modern.Err;
  EXPECT_TRUE(Has(modern.Out, "New, TLSv1.3")) << modern.Out;
  WriteFileText(dir_.Path() / "shown.pem", modern.Out);
  const std::string own = FingerprintOf(certificate);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(FingerprintOf(dir_.Path() / "shown.pem"), own) << "the answering side shows the profile's certificate";
  EXPECT_TRUE(Has(answer_->OutSoFar(), own)) << "and names its fingerprint\n" << answer_->OutSoFar();
  const TProcessResult old = RunProcess({OpenSslProgram, "s_client", "-connect", address, "-tls1_1", "-cipher",
                                         "DEFAULT@SECLEVEL=0"});
  EXPECT_NE(old.Status, 0) << "TLS 1.1 is refused\n" << old.Out;

  // binkd as the hub calls the point: through stunnel, then plain.
  const uint16_t clientPort = FreeLoopbackPort();
  stunnel_ = StartStunnel(dir_.Path(), "caller", clientPort, tlsPort, true);
  ASSERT_TRUE(ListeningOnLoopback(clientPort)) << stunnel_->ErrSoFar();
  for (const auto& [port, name] : {std::pair{clientPort, "sealed.txt"}, std::pair{plainPort, "open.txt"}}) {
    WriteWholeFile(hub_ / "binkd.cfg", BinkdConfigFor(hub_, "2:5020/1042", "2:5020/1042.7", "secret", port, false));
    HubFileForPoint(name);
    const TProcessResult call = RunProcess({BinkdProgram, "-p", "-P", "2:5020/1042.7", (hub_ / "binkd.cfg").string()});
    EXPECT_EQ(call.Status, 0) << call.Err << ReadFileText(hub_ / "binkd.log");
    for (int i = 0; i < 400 && !fs::exists(home_ / "Inbound" / name); ++i) std::this_thread::sleep_for(25ms);
    EXPECT_EQ(ReadFileText(home_ / "Inbound" / name), "from the hub\n") << name << "\n"
                                                                         << ReadFileText(hub_ / "binkd.log")
                                                                         << answer_->OutSoFar();
  }
  EXPECT_TRUE(Has(answer_->OutSoFar(), "Sitzung über TLSv1.3")) << answer_->OutSoFar();
}

TEST_F(TlsBinkP, TheProgramsTwoSidesTalkOverTlsAndPlainOnIpv6Loopback) {
  if (!fs::exists("/proc/net/tcp6")) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "the kernel has no IPv6";
    GTEST_SKIP() << "the kernel has no IPv6 (no /proc/net/tcp6)";
  }
  // The hub is a second profile of the program, answering on [::1].
  const fs::path hubHome = dir_.Path() / "hubhome";
  fs::create_directories(hubHome);
  CreatePointProfile(hubHome);
  ConfigurePoll(hubHome, Point, Hub, "secret", 0);
  const uint16_t tlsPort = FreeLoopbackPort(), plainPort = FreeLoopbackPort();
  answer_ = std::make_unique<TProcess>(
      std::vector<std::string>{Program, "--home", hubHome.string(), "answer", "--tls", "--listen",
                               "[::1]:" + std::to_string(tlsPort), "--plain", "[::1]:" + std::to_string(plainPort)},
      std::vector<std::string>{"HARBINET_LANG=Deutsch"});
  for (int i = 0; i < 400 && !(ListeningOnIpv6Loopback(tlsPort) && ListeningOnIpv6Loopback(plainPort)); ++i)
    std::this_thread::sleep_for(25ms);
  ASSERT_TRUE(ListeningOnIpv6Loopback(tlsPort) && ListeningOnIpv6Loopback(plainPort)) << answer_->ErrSoFar();

  ConfigurePoll(home_, Hub, Point, "secret", plainPort);
  WriteMailboxTls(home_, {true, tlsPort, "", "", "INA:[::1],IBN:" + std::to_string(plainPort)});
  ASSERT_NO_FATAL_FAILURE(PostNetmail());
  const TProcessResult sealed = Harbinet(home_, {"poll"});
  EXPECT_EQ(sealed.Status, 0) << sealed.Out << sealed.Err << answer_->OutSoFar();
  EXPECT_TRUE(Has(sealed.Out, "[::1]:" + std::to_string(tlsPort))) << sealed.Out;
  EXPECT_TRUE(Has(sealed.Out, "erstes Zertifikat " + FingerprintOf(hubHome / "harbinet-tls.crt"))) << sealed.Out;
  EXPECT_EQ(Queued(), 0u);
  EXPECT_TRUE(Has(answer_->OutSoFar(), "Anruf von [::1]:")) << answer_->OutSoFar();

  WriteMailboxTls(home_, {false, tlsPort, ReadMailboxTls(home_).Pinned, "", ""});
  ASSERT_NO_FATAL_FAILURE(PostNetmail());
  const TProcessResult plain = Harbinet(home_, {"poll"});
  EXPECT_EQ(plain.Status, 0) << plain.Out << plain.Err << answer_->OutSoFar();
  EXPECT_TRUE(Has(plain.Out, "[::1]:" + std::to_string(plainPort))) << plain.Out;
  EXPECT_EQ(Queued(), 0u);
}

}  // namespace
