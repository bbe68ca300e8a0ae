// BinkP against binkd on 127.0.0.1: our calling side polls binkd as the
// hub, and binkd as the point calls our answering side. Files go both ways
// in one session and in later batches, passwords plain and as CRAM-MD5, a
// wrong one refused with nothing moved, a part from a broken session
// resumed, names that need escaping, empty and 100 MB files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>

#include "BinkdTest.h"
#include "Process.h"
#include "TempDir.h"
#include "comm/BinkP.h"
#include "core/Crc32.h"
#include "comm/support/BinkPNode.h"
#include "comm/support/BinkPScript.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// An owner that answers the first file it receives with `Reply` in a
// later batch, and records what the remote said.
class TOwner : public TBinkPRecording {
public:
  // This file is sent after the first received one. std::exchange empties Reply, so it is added to
  // ToSend only once.
  std::string Reply;
  void FileEvent(TQLFileEvent event, const TQLFileInfo& file) override {
    TBinkPRecording::FileEvent(event, file);
    if (event == TQLFileEvent::FileReceived && !Reply.empty()) ToSend.push_back(std::exchange(Reply, {}));
  }
  // Looks for the CRAM-MD5 challenge among the texts recorded in Nuls.
  bool OfferedCram() const {
    return std::any_of(Nuls.begin(), Nuls.end(), [](const std::string& n) { return n.find("CRAM-MD5-") != n.npos; });
  }
};

// Our end of a session: the owner, its password list and the node.
struct TOurNode {
  // Owner and Passwords are declared before Node, so both exist when Node takes Owner in its
  // constructor, and both outlive it.
  TOwner Owner;
  TPasswordList Passwords;
  TBinkPNode Node;

  TOurNode(TQLBinkPRole role, const fs::path& inbound, const std::string& address)
      : Node(role, Owner, inbound.string(), address) {
    Node.Core.SetPasswords(&Passwords);
    // The first option is non-reliable mode, off here; tests that change options pass the same
    // remaining values.
    Node.Core.SetOptions({false, true, 20s, 30s});
  }
};

class BinkdSessionTest : public TBinkdTest {
protected:
  void SetUp() override {
    TBinkdTest::SetUp();
    // Each test gets its own free port for the hub.
    port_ = FreeLoopbackPort();
  }
  // binkd as the hub 2:5020/1042 knowing the point with `password`; the
  // files it has for the point, deleted once sent.
  void StartHub(const std::string& password, const std::vector<fs::path>& files,
                const std::vector<std::string>& flags = {}, const std::string& extra = "zallow *.pkt\n") {
    // The default extra line lets binkd compress .pkt files, which the compressed up.pkt transfer
    // relies on.
    WriteWholeFile(hub_ / "binkd.cfg", BinkdConfigFor(hub_, "2:5020/1042", "2:5020/1042.7", password, port_, true, extra));
    fs::create_directories(hub_ / "outb" / "139c0412.pnt");
    std::string flow;
    // A ^ line has binkd delete the file once it is sent. The flow file lies where the hub looks
    // for its point 7.
    for (const fs::path& file : files) flow += "^" + file.string() + "\n";
    WriteWholeFile(hub_ / "outb" / "139c0412.pnt" / "00000007.flo", flow);
    std::vector<std::string> argv = {BinkdProgram, "-s", "-q"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back((hub_ / "binkd.cfg").string());
    server_ = std::make_unique<TProcess>(argv, std::vector<std::string>{});
    // WaitListening gives binkd up to 200 tries 50 ms apart, about 10 seconds.
    ASSERT_TRUE(WaitListening(port_)) << server_->ErrSoFar() << HubLog();
  }
  void TearDown() override {
    // With no hub started there is nothing to stop, which lets the loop below call TearDown before
    // its first start.
    if (!server_) return;
    server_->Signal(SIGTERM);
    server_->Wait(20s);
  }
  std::string HubLog() const { return ReadWholeFile(hub_ / "binkd.log"); }
  // Creates the parent directory and returns the path, so calls can sit inside a file list.
  fs::path Put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    WriteWholeFile(file, bytes);
    return file;
  }

  TTempDir dir_;
  // dir_ is declared first, so its path exists when these members are set.
  fs::path hub_ = dir_.Path() / "hub";
  fs::path ours_ = dir_.Path() / "ours";
  uint16_t port_ = 0;
  std::unique_ptr<TProcess> server_;
};

// Each pass stops the previous hub and clears both sides, so the second pass starts over in
// non-reliable mode.
TEST_F(BinkdSessionTest, OurCallExchangesFilesBothWaysInSeveralBatches) {
  for (bool nonReliable : {false, true}) {
    SCOPED_TRACE(nonReliable ? "non-reliable" : "reliable");
    TearDown();
    // The hub directory is cleared so StartHub writes a fresh configuration and flow file.
    fs::remove_all(dir_.Path() / "hub");
    fs::remove_all(ours_);
    const std::string packet = RandomBytes(20000, 1) + std::string(30000, 'T');
    const fs::path down = Put(hub_ / "files" / "down.pkt", packet);
    const fs::path spaced = Put(hub_ / "files" / "a b+c.txt", "escaped name");
    const fs::path empty = Put(hub_ / "files" / "zero.txt", "");
    StartHub("secret", {down, spaced, empty});

    // Our calling side acts as the point and receives into ours_/in.
    TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
    // Names the hub and the password it expects for this call.
    point.Node.Core.SetCalled("2:5020/1042", "secret");
    TQLBinkPOptions options = {nonReliable, true, 20s, 30s};
    point.Node.Core.SetOptions(options);
    // Goes compressed (its first block shrinks) and stores the rest once it stops shrinking.
    const std::string upBytes = std::string(40000, 'U') + RandomBytes(400000, 2);
    point.Owner.ToSend = {Put(ours_ / "out" / "up.pkt", upBytes).string(),
                          Put(ours_ / "out" / "my file.txt", "mine").string()};
    // This is queued after the first file arrives, so it can only travel in a later batch.
    point.Owner.Reply = Put(ours_ / "out" / "reply.pkt", "later batch").string();
    ASSERT_TRUE(point.Node.Call(port_));

    EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Completed) << point.Node.Core.EndText() << HubLog();
    EXPECT_TRUE(point.Node.Core.Secure());
    EXPECT_TRUE(point.Owner.OfferedCram()) << "binkd offered a challenge, so the digest was answered";
    // EXPECT_TRUE on == keeps a failure from printing the whole packet.
    EXPECT_TRUE(ReadWholeFile(ours_ / "in" / "down.pkt") == packet);
    EXPECT_EQ(ReadWholeFile(ours_ / "in" / "a b+c.txt"), "escaped name");
    EXPECT_TRUE(fs::exists(ours_ / "in" / "zero.txt"));
    EXPECT_FALSE(fs::exists(down) || fs::exists(spaced) || fs::exists(empty))
        << "binkd matched our M_GOT for each file and deleted it\n" << HubLog();
    EXPECT_TRUE(ReadWholeFile(hub_ / "in" / "up.pkt") == upBytes) << HubLog();
    EXPECT_EQ(ReadWholeFile(hub_ / "in" / "my file.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(hub_ / "in" / "reply.pkt"), "later batch") << "sent in the second batch";
    // Three files are sent: up.pkt and my file.txt, then reply.pkt.
    EXPECT_EQ(point.Owner.Starting("FileSent").size(), 3u);
    // Three files are received, with no .part file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(ours_ / "in"), fs::directory_iterator()), 3) << "no part left";
  }
}

// With -m binkd offers no challenge, and the plain password still makes the session secure.
TEST_F(BinkdSessionTest, APlainPasswordWhenBinkdOffersNoChallenge) {
  const fs::path down = Put(hub_ / "files" / "down.pkt", "plain");
  StartHub("secret", {down}, {"-m"});
  TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
  point.Node.Core.SetCalled("2:5020/1042", "secret");
  ASSERT_TRUE(point.Node.Call(port_));
  EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Completed) << point.Node.Core.EndText() << HubLog();
  EXPECT_FALSE(point.Owner.OfferedCram());
  EXPECT_TRUE(point.Node.Core.Secure());
  EXPECT_EQ(ReadWholeFile(ours_ / "in" / "down.pkt"), "plain");
}

// Requiring CRAM against a hub that offers no challenge ends in Refused before any M_PWD is sent,
// so no file moves either way.
TEST_F(BinkdSessionTest, RequiringCramNoPasswordGoesToABinkdThatOffersNoChallenge) {
  const fs::path down = Put(hub_ / "files" / "down.pkt", "kept");
  StartHub("secret", {down}, {"-m"});
  TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
  point.Node.Core.SetCalled("2:5020/1042", "secret");
  TQLBinkPOptions options{false, true, 20s, 30s};
  options.RequireCram = true;
  point.Node.Core.SetOptions(options);
  ASSERT_TRUE(point.Node.Call(port_));
  EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Refused) << HubLog();
  EXPECT_FALSE(point.Node.Core.RemoteOfferedCram());
  EXPECT_TRUE(std::none_of(point.Owner.Debugs.begin(), point.Owner.Debugs.end(),
                          [](const std::string& d) { return d.starts_with("SEND M_PWD"); }));
  EXPECT_TRUE(fs::exists(down)) << "binkd keeps its file";
  EXPECT_TRUE(fs::is_empty(ours_ / "in"));
}

// A wrong password ends in Refused. Neither inbound gets a file, not even the hub's non-secure
// one, and the hub's file stays.
TEST_F(BinkdSessionTest, AWrongPasswordIsRefusedAndNothingMoves) {
  const fs::path down = Put(hub_ / "files" / "down.pkt", "kept");
  StartHub("secret", {down});
  TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
  point.Node.Core.SetCalled("2:5020/1042", "wrong");
  // This file must not reach the hub.
  point.Owner.ToSend = {Put(ours_ / "out" / "up.pkt", "never").string()};
  ASSERT_TRUE(point.Node.Call(port_));
  EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Refused);
  EXPECT_NE(point.Node.Core.EndText().find("password"), std::string::npos) << point.Node.Core.EndText();
  EXPECT_TRUE(fs::is_empty(ours_ / "in"));
  EXPECT_TRUE(fs::is_empty(hub_ / "in") && fs::is_empty(hub_ / "in-unsec"));
  EXPECT_TRUE(fs::exists(down));
}

// The part's name carries the full size and the hub file's mtime, so it is made after the hub file
// exists. Receiving then resumes at the part's 123456 bytes instead of at byte 0.
TEST_F(BinkdSessionTest, APartFromABrokenSessionIsResumedAtItsOffset) {
  const std::string bytes = RandomBytes(300000, 3);
  const fs::path big = Put(hub_ / "files" / "big.bin", bytes);
  struct stat st{};
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  // 123456 of the 300000 bytes are already received.
  Put(ours_ / "in" / ("big.bin.300000." + std::to_string(st.st_mtime) + ".part"), bytes.substr(0, 123456));
  StartHub("secret", {big});
  TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
  point.Node.Core.SetCalled("2:5020/1042", "secret");
  ASSERT_TRUE(point.Node.Call(port_));
  EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Completed) << point.Node.Core.EndText() << HubLog();
  EXPECT_TRUE(ReadWholeFile(ours_ / "in" / "big.bin") == bytes);
  EXPECT_EQ(point.Owner.Starting("RxResume").size(), 1u);
  EXPECT_EQ(point.Owner.Starting("RxProgress big.bin 123456/300000").size(), 1u) << "started at the part's end";
}

TEST_F(BinkdSessionTest, HundredMegabytesEachWayArriveUnchanged) {
  // 100 << 20 is 104857600 bytes each way, with a different seed for each direction.
  const std::string down = RandomBytes(100 << 20, 4), up = RandomBytes(100 << 20, 5);
  const fs::path downFile = Put(hub_ / "files" / "down.bin", down);
  StartHub("secret", {downFile});
  TOurNode point(TQLBinkPRole::Caller, ours_ / "in", "2:5020/1042.7");
  point.Node.Core.SetCalled("2:5020/1042", "secret");
  point.Owner.ToSend = {Put(ours_ / "out" / "up.bin", up).string()};
  ASSERT_TRUE(point.Node.Call(port_));
  EXPECT_EQ(point.Node.Core.End(), TQLBinkPEnd::Completed) << point.Node.Core.EndText() << HubLog();
  // Comparing CRC-32 values keeps a failure message short.
  EXPECT_EQ(StrCrc32(ReadWholeFile(ours_ / "in" / "down.bin")), StrCrc32(down));
  EXPECT_EQ(StrCrc32(ReadWholeFile(hub_ / "in" / "up.bin")), StrCrc32(up));
}

// binkd as the point 2:5020/1042.7 calls our answering side.
class BinkdCallsUsTest : public BinkdSessionTest {
protected:
  // Runs one call of binkd with `password` sending `file`, answered by `hub`.
  // `flag` is a command-line flag of binkd's, `nodeFlags` those of its
  // node line for us.
  TProcessResult CallUs(TOurNode& hub, const std::string& password, const fs::path& file,
                        const std::string& flag = "-q", const std::string& nodeFlags = "") {
    // binkd is started before Answer so there is a call to accept. Its log is read once Answer
    // returns, and then binkd gets up to 30 seconds to exit.
    const fs::path point = dir_.Path() / "point";
    WriteWholeFile(point / "binkd.cfg", BinkdConfigFor(point, "2:5020/1042.7", "2:5020/1042", password,
                                                       static_cast<uint16_t>(listener_.Port()), false, "", nodeFlags));
    // The point's flow file lies in its outbound root, under the boss's name 139c0412.
    WriteWholeFile(point / "outb" / "139c0412.flo", "^" + file.string() + "\n");
    TProcess binkd({BinkdProgram, "-p", "-q", flag, "-P", "2:5020/1042", (point / "binkd.cfg").string()}, {});
    hub.Node.Answer(listener_);
    pointLog_ = ReadWholeFile(point / "binkd.log");
    return binkd.Wait(30s);
  }
  void SetUp() override {
    BinkdSessionTest::SetUp();
    // Port 0 lets the system choose; CallUs reads the chosen port from listener_.Port().
    ASSERT_TRUE(listener_.Listen("127.0.0.1", 0));
  }
  TQLTcpListener listener_;
  std::string pointLog_;
};

// Three runs: binkd's default CRAM-MD5, a plain password under -m, and -nr on binkd's node line
// for us.
TEST_F(BinkdCallsUsTest, BinkdCallingOurAnsweringSideExchangesFiles) {
  struct Variant {
    const char* what;
    std::string flag, nodeFlags;
  } variants[] = {{"CRAM-MD5", "-q", ""}, {"plain password", "-m", ""}, {"non-reliable", "-q", "-nr"}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.what);
    fs::remove_all(dir_.Path() / "point");
    fs::remove_all(ours_);
    TOurNode hub(TQLBinkPRole::Answerer, ours_ / "in", "2:5020/1042");
    // Our answering side knows the point by this password.
    hub.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    hub.Owner.ToSend = {Put(ours_ / "out" / "crash.pkt", "for the point").string()};
    const fs::path file = Put(dir_.Path() / "point" / "files" / "from point.pkt", RandomBytes(70000, 6));
    const std::string bytes = ReadWholeFile(file);
    TProcessResult binkd = CallUs(hub, "secret", file, v.flag, v.nodeFlags);
    EXPECT_EQ(hub.Node.Core.End(), TQLBinkPEnd::Completed) << hub.Node.Core.EndText() << pointLog_;
    EXPECT_TRUE(hub.Node.Core.Secure());
    EXPECT_EQ(binkd.Status, 0) << pointLog_;
    EXPECT_TRUE(ReadWholeFile(ours_ / "in" / "from point.pkt") == bytes) << pointLog_;
    // Our crash.pkt reached binkd's inbound in the same session.
    EXPECT_EQ(ReadWholeFile(dir_.Path() / "point" / "in" / "crash.pkt"), "for the point") << pointLog_;
    EXPECT_FALSE(fs::exists(file)) << "binkd took our M_GOT";
    // Searches our debug log for the M_FILE of crash.pkt whose last field is -1.
    const bool offeredWithoutOffset = std::any_of(hub.Owner.Debugs.begin(), hub.Owner.Debugs.end(), [](const std::string& d) {
      return d.starts_with("SEND M_FILE \"crash.pkt") && d.ends_with(" -1\"");
    });
    EXPECT_EQ(offeredWithoutOffset, v.nodeFlags == "-nr") << "offset -1 only to a remote that asked for it";
  }
}

// A wrong password is refused with Bad password: crash.pkt is not sent, and binkd keeps its x.pkt.
TEST_F(BinkdCallsUsTest, ACallerWithTheWrongPasswordGetsNothing) {
  TOurNode hub(TQLBinkPRole::Answerer, ours_ / "in", "2:5020/1042");
  hub.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
  hub.Owner.ToSend = {Put(ours_ / "out" / "crash.pkt", "not for strangers").string()};
  const fs::path file = Put(dir_.Path() / "point" / "files" / "x.pkt", "x");
  CallUs(hub, "guess", file);
  EXPECT_EQ(hub.Node.Core.End(), TQLBinkPEnd::Refused);
  EXPECT_EQ(hub.Node.Core.EndText(), "Bad password");
  EXPECT_TRUE(fs::is_empty(ours_ / "in"));
  EXPECT_TRUE(fs::is_empty(dir_.Path() / "point" / "in"));
  EXPECT_TRUE(fs::exists(file));
}

// A caller with no password of its own is refused even when other addresses have one. A plain
// password under -m from a link listed in CramOnly is refused too.
TEST_F(BinkdCallsUsTest, AStrangerAndAPlainPasswordFromALinkHeldToCramAreRefused) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> passwords;
    std::set<std::string> cramOnly;
    std::string password, flag, endText;
  } cases[] = {
      {"no password configured for the caller", {{"2:5020/1042.8", "other"}}, {}, "-", "-q",
       "No password is configured for 2:5020/1042.7@fidonet: sessions without a password are refused"},
      {"a plain password from a link held to CRAM-MD5", {{"2:5020/1042.7", "secret"}}, {"2:5020/1042.7"}, "secret",
       "-m", "A plain password is refused: this link must answer the CRAM-MD5 challenge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Path() / "point");
    fs::remove_all(ours_);
    TOurNode hub(TQLBinkPRole::Answerer, ours_ / "in", "2:5020/1042");
    // A password for another address does not stand in for the caller's own.
    hub.Passwords.Passwords = c.passwords;
    hub.Passwords.CramOnly = c.cramOnly;
    hub.Owner.ToSend = {Put(ours_ / "out" / "crash.pkt", "not for strangers").string()};
    const fs::path file = Put(dir_.Path() / "point" / "files" / "x.pkt", "x");
    CallUs(hub, c.password, file, c.flag);
    EXPECT_EQ(hub.Node.Core.End(), TQLBinkPEnd::Refused);
    EXPECT_EQ(hub.Node.Core.EndText(), c.endText);
    EXPECT_TRUE(fs::is_empty(ours_ / "in"));
    EXPECT_FALSE(fs::exists(dir_.Path() / "point" / "in" / "crash.pkt"));
    EXPECT_TRUE(fs::exists(file)) << "binkd keeps its file";
  }
}

}  // namespace
