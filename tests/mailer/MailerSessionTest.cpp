// Two mailer sessions, ours calling ours answering, joined by an
// in-memory loopback over their own disks, each case with BinkP and with
// EMSI: what the outbound lists goes to the right remote and is done
// afterwards, received files land whole in the inbound, busy nodes and
// wrong passwords keep mail queued, and no password reaches the log. EMSI
// alone: the remote's EMSI_DAT in the log and the view, the dummy packet
// of a session with nothing to send, and a remote falling silent mid-file.
// A disk that fails at each step of receiving, and an outbound that cannot
// be rewritten, lose nothing: the sender keeps what was not received whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "FileText.h"
#include "TempDir.h"
#include "comm/support/FakeClock.h"
#include "comm/support/Loopback.h"
#include "core/TextHelpers.h"
#include "mailer/MailerSession.h"

namespace fs = std::filesystem;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Leaf{2, 5020, 99, 0}, OtherAka{2, 5020, 2000, 0}, FreeAka{2, 5020, 3000, 0};

TMailerUplink Uplink(const char16_t* name, TFidoAddr uplink, TFidoAddr own, const std::string& session) {
  TMailerUplink u;
  u.Name = name;
  u.Sysop = u"Test Sysop";
  u.UplinkAddress = uplink;
  u.SysopAddress = own;
  u.Domain = "fidonet";
  u.Session = session;
  return u;
}

std::string AllLines(const TMailerLog& log) {
  std::string text;
  for (const std::u16string& line : log.Lines()) text += Utf16ToUtf8(line) + "\n";
  return text;
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// What a protocol logs where the cases differ.
struct TProtocolCase {
  const char* Name;
  TMailerProtocol Protocol;
  const char* Established;  // once the session is under way
  const char* Refusal;      // when the remote refuses
  const char* Batches;      // the codes of the lines that begin and end batches
  bool Hydra = false;       // EMSI: Hydra allowed, else ZedZap
};
const TProtocolCase BinkPCase{"BinkP", TMailerProtocol::BinkP, " SESS ", " BERR ", "BSTA ENDS"};
const TProtocolCase EmsiCase{"Emsi", TMailerProtocol::Emsi, " ECPR ZedZap Sitzung", " EERR ", "BSTA BSTA"};
const TProtocolCase HydraCase{"Hydra", TMailerProtocol::Emsi, " ECPR Hydra Sitzung", " EERR ", "BSTA HYDR BSTA HYDR",
                              true};

// A core whose output stops reaching the remote once it has received
// more than `limit` bytes: a remote gone silent in the middle of a file.
class TFallingSilent : public TQLProtocolCore {
public:
  TFallingSilent(TQLProtocolCore& core, size_t limit) : core_(core), limit_(limit) {}
  void Start(TQLTime now) override { core_.Start(now); }
  void Receive(std::string_view bytes, TQLTime now) override {
    received_ += bytes.size();
    core_.Receive(bytes, now);
  }
  void Tick(TQLTime now) override { core_.Tick(now); }
  void Closed(TQLTime now) override { core_.Closed(now); }
  std::optional<TQLTime> Deadline() const override { return core_.Deadline(); }
  std::string TakeOutput() override {
    std::string output = core_.TakeOutput();
    return received_ > limit_ ? std::string() : output;
  }
  bool Finished() const override { return core_.Finished(); }

private:
  TQLProtocolCore& core_;
  size_t limit_, received_ = 0;
};

// The disk failing at one step of receiving a file: creating the part,
// writing to it, or giving it its final name (which syncs it first).
enum class TFailAt { CreatePart, Write, FinalName };
class TFailingDisk : public TMailerFiles {
public:
  explicit TFailingDisk(TFailAt at) : at_(at) {}
  std::unique_ptr<TQLStream> Create(const std::string& path) override {
    return at_ == TFailAt::CreatePart ? nullptr : Failing(TMailerFiles::Create(path));
  }
  std::unique_ptr<TQLStream> OpenForUpdate(const std::string& path) override {
    return at_ == TFailAt::CreatePart ? nullptr : Failing(TMailerFiles::OpenForUpdate(path));
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return at_ != TFailAt::FinalName && TMailerFiles::Rename(from, to);
  }

private:
  class TStream : public TQLStream {
  public:
    TStream(std::unique_ptr<TQLStream> stream, bool failWrites) : stream_(std::move(stream)), failWrites_(failWrites) {}
    int64_t Read(char* buffer, int64_t count) override { return stream_->Read(buffer, count); }
    bool Write(std::string_view bytes) override { return !failWrites_ && stream_->Write(bytes); }
    bool Seek(int64_t position) override { return stream_->Seek(position); }
    int64_t Position() const override { return stream_->Position(); }
    int64_t Size() const override { return stream_->Size(); }

  private:
    std::unique_ptr<TQLStream> stream_;
    bool failWrites_;
  };
  std::unique_ptr<TQLStream> Failing(std::unique_ptr<TQLStream> stream) const {
    if (!stream) return stream;
    return std::make_unique<TStream>(std::move(stream), at_ == TFailAt::Write);
  }
  TFailAt at_;
};

class MailerSessionTest : public ::testing::TestWithParam<TProtocolCase> {
protected:
  MailerSessionTest() {
    for (const char* d : {"leaf/in", "leaf/out", "hub/in", "hub/out", "files"}) fs::create_directories(dir_.Path() / d);
    leaf_.SystemName = "Leaf";
    leaf_.Sysop = "Leaf Sysop";
    leaf_.Location = "Here";
    leaf_.Inbound = dir_.Path() / "leaf/in";
    leaf_.Outbound = dir_.Path() / "leaf/out";
    leaf_.Uplinks = {Uplink(u"Hub", Hub, Leaf, "secret"), Uplink(u"Other net", OtherAka, Leaf, "other")};
    hub_.SystemName = "Hub";
    hub_.Inbound = dir_.Path() / "hub/in";
    hub_.Outbound = dir_.Path() / "hub/out";
    hub_.Uplinks = {Uplink(u"Leaf", Leaf, Hub, "secret"), Uplink(u"x", {2, 5020, 1, 0}, OtherAka, ""),
                    Uplink(u"y", {2, 5020, 2, 0}, FreeAka, "")};
  }

  fs::path LeafOut(const std::string& name) const { return dir_.Path() / "leaf/out" / name; }

  // Runs one session; the hub answers. False when the loopback stalls.
  bool Run(TFidoAddr called = Hub) {
    TMailerSession leaf(leaf_, leafLog_, leafView_, TMailerRole::Caller, GetParam().Protocol);
    TMailerSession hub(hub_, hubLog_, nullptr, TMailerRole::Answerer, GetParam().Protocol, hubFiles_);
    TQLEmsiOptions emsi;
    emsi.Hydra = GetParam().Hydra;
    leaf.SetOptions({}, emsi);
    hub.SetOptions({}, emsi);
    if (!leaf.Call(called)) return called_ = false, true;
    called_ = true;
    hub.Answer();
    TFakeClock clock;
    TFallingSilent answering(hub.Core(), hubSilentAfter_);
    TLoopback loopback(leaf.Core(), answering, clock, 7);
    const bool ran = loopback.Run();
    leafEnd_ = leaf.End();
    hubEnd_ = hub.End();
    leafReceived_ = leaf.FilesReceived();
    return ran;
  }

  TTempDir dir_;
  TMailerSetup leaf_, hub_;
  TMailerLog leafLog_, hubLog_;
  TMailerView* leafView_ = nullptr;
  size_t hubSilentAfter_ = SIZE_MAX;
  TQLFileSystem* hubFiles_ = nullptr;
  bool called_ = false, leafReceived_ = false;
  TSessionEnd leafEnd_{}, hubEnd_{};
};

TEST_P(MailerSessionTest, QueuedMailCrossesBothWaysAndIsDoneInTheOutbound) {
  WriteFileText(LeafOut("139c0412.out"), "packet for the hub");
  WriteFileText(dir_.Path() / "files/news.tic", "tic");
  WriteFileText(dir_.Path() / "files/keep.txt", "kept");
  WriteFileText(LeafOut("139c0412.flo"),
                "^" + (dir_.Path() / "files/news.tic").string() + "\n" + (dir_.Path() / "files/keep.txt").string() + "\n");
  WriteFileText(LeafOut("139c07d0.out"), "for an AKA with another password");
  WriteFileText(LeafOut("139c0bb8.cut"), "for an AKA without a password");
  WriteFileText(dir_.Path() / "hub/out/139c0063.out", "packet for the leaf");
  WriteFileText(dir_.Path() / "hub/out/readme.txt", "new readme");
  WriteFileText(dir_.Path() / "hub/out/139c0063.flo", "^" + (dir_.Path() / "hub/out/readme.txt").string() + "\n");
  WriteFileText(dir_.Path() / "leaf/in/readme.txt", "old readme");

  ASSERT_TRUE(Run());
  ASSERT_TRUE(called_);
  EXPECT_EQ(leafEnd_, TSessionEnd::Completed) << AllLines(leafLog_);
  EXPECT_EQ(hubEnd_, TSessionEnd::Completed) << AllLines(hubLog_);

  // At the hub: both packets under fresh ".pkt" names, the listed files.
  std::multiset<std::string> packets;
  for (const std::string& name : FileNames(dir_.Path() / "hub/in")) {
    if (name.ends_with(".pkt")) {
      EXPECT_EQ(name.size(), 12u) << name;
      packets.insert(ReadFileText(dir_.Path() / "hub/in" / name));
    }
  }
  EXPECT_EQ(packets, (std::multiset<std::string>{"packet for the hub", "for an AKA without a password"}));
  EXPECT_EQ(ReadFileText(dir_.Path() / "hub/in/news.tic"), "tic");
  EXPECT_EQ(ReadFileText(dir_.Path() / "hub/in/keep.txt"), "kept");
  EXPECT_EQ(FileNames(dir_.Path() / "hub/in").size(), 4u) << "nothing for the AKA with another password";

  // At the leaf: the outbound did what the flow file said, the other AKA's
  // mail waits, no busy flag is left.
  EXPECT_FALSE(fs::exists(LeafOut("139c0412.out")));
  EXPECT_FALSE(fs::exists(LeafOut("139c0bb8.cut")));
  EXPECT_FALSE(fs::exists(dir_.Path() / "files/news.tic"));
  EXPECT_TRUE(fs::exists(dir_.Path() / "files/keep.txt"));
  EXPECT_EQ(ReadFileText(LeafOut("139c0412.flo")), "");
  EXPECT_TRUE(fs::exists(LeafOut("139c07d0.out")));
  for (const std::string& name : FileNames(dir_.Path() / "leaf/out")) EXPECT_FALSE(name.ends_with(".bsy")) << name;

  // Received: the hub's packet and a readme that did not replace ours.
  EXPECT_TRUE(leafReceived_);
  EXPECT_EQ(ReadFileText(dir_.Path() / "leaf/in/readme.txt"), "old readme");
  EXPECT_EQ(ReadFileText(dir_.Path() / "leaf/in/readme_1.txt"), "new readme");
  for (const std::string& name : FileNames(dir_.Path() / "leaf/in")) EXPECT_FALSE(name.ends_with(".part")) << name;

  const std::string log = AllLines(leafLog_);
  for (const char* expected : {" IDEN Benutze Identifikation für Verbindung Hub", " PASS ",
                               " RAKA 2:5020/1042 - 25 Bytes in 3 Dateien zu verschicken",
                               " RAKA 2:5020/2000 - anderes Sessionpasswort", " RAKA 2:5020/3000 - 29 Bytes in 1 Datei zu",
                               " DELE Datei news.tic wurde gelöscht", " KEEP Datei keep.txt wird behalten",
                               " RSYS Hub", " RECD Datei readme_1.txt wurde empfangen", GetParam().Established})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  // Each protocol's batches begin and end as it has them: BinkP's one
  // ends the session, Hydra's second follows its first, ZModem's two
  // directions end without a line of their own.
  // Each direction's completion is told once, however many batches it took.
  std::string batches;
  int sendDone = 0, receiveDone = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::string code = line.substr(20, 4);
    if (code == "BSTA" || code == "ENDS" || code == "HYDR") batches += (batches.empty() ? "" : " ") + code;
    sendDone += code == "SDON";
    receiveDone += code == "RDON";
  }
  EXPECT_EQ(batches, GetParam().Batches) << log;
  EXPECT_EQ(sendDone, 1) << log;
  EXPECT_EQ(receiveDone, 1) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_EQ(AllLines(hubLog_).find("secret"), std::string::npos);
}

TEST_P(MailerSessionTest, ABusyNodeIsNotCalledAndABusyAkaGetsNothing) {
  WriteFileText(LeafOut("139c0412.out"), "packet for the hub");
  WriteFileText(LeafOut("139c0412.bsy"), "another mailer");
  ASSERT_TRUE(Run());
  EXPECT_FALSE(called_);
  EXPECT_NE(AllLines(leafLog_).find(" BUSY 2:5020/1042 ist belegt (139c0412.bsy)"), std::string::npos)
      << AllLines(leafLog_);
  EXPECT_TRUE(fs::exists(LeafOut("139c0412.bsy"))) << "another program's flag stays";

  fs::remove(LeafOut("139c0412.bsy"));
  WriteFileText(LeafOut("139c0bb8.out"), "for the busy AKA");
  WriteFileText(LeafOut("139c0bb8.bsy"), "another mailer");
  ASSERT_TRUE(Run());
  EXPECT_EQ(leafEnd_, TSessionEnd::Completed);
  EXPECT_FALSE(fs::exists(LeafOut("139c0412.out")));
  EXPECT_TRUE(fs::exists(LeafOut("139c0bb8.out")));
  EXPECT_TRUE(fs::exists(LeafOut("139c0bb8.bsy")));
  EXPECT_NE(AllLines(leafLog_).find(" RAKA 2:5020/3000 - Node ist belegt"), std::string::npos) << AllLines(leafLog_);
}

TEST_P(MailerSessionTest, AWrongPasswordOrAWrongHostMovesNothing) {
  struct Case {
    const char* what;
    std::string hubPassword;
    TFidoAddr called;
  } cases[] = {{"wrong password", "not the secret", Hub}, {"host without the called address", "secret", {2, 5020, 5555, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    leafLog_.Clear();
    hub_.Uplinks[0].Session = c.hubPassword;
    leaf_.Uplinks.push_back(Uplink(u"Elsewhere", {2, 5020, 5555, 0}, Leaf, "secret"));
    WriteFileText(LeafOut("139c0412.out"), "packet for the hub");
    WriteFileText(LeafOut("139c15b3.out"), "packet for 5555");
    ASSERT_TRUE(Run(c.called));
    // Our EMSI answerer hangs up on a wrong password without a word: the
    // caller sees the handshake break.
    EXPECT_NE(leafEnd_, TSessionEnd::Completed) << AllLines(leafLog_);
    EXPECT_TRUE(leafEnd_ == TSessionEnd::Refused || hubEnd_ == TSessionEnd::Refused) << AllLines(hubLog_);
    EXPECT_TRUE(FileNames(dir_.Path() / "hub/in").empty());
    EXPECT_TRUE(fs::exists(LeafOut("139c0412.out")) && fs::exists(LeafOut("139c15b3.out")));
    EXPECT_NE(AllLines(leafLog_).find(GetParam().Refusal), std::string::npos) << AllLines(leafLog_);
    EXPECT_EQ(AllLines(leafLog_).find("secret"), std::string::npos) << AllLines(leafLog_);
  }
}

TEST_P(MailerSessionTest, ADiskFailingAtEachStepOfReceivingLosesNothing) {
  const struct {
    const char* What;
    TFailAt At;
  } steps[] = {{"creating the part", TFailAt::CreatePart},
               {"writing", TFailAt::Write},
               {"syncing and naming it", TFailAt::FinalName}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.What);
    hubLog_.Clear();
    TFailingDisk disk(step.At);
    hubFiles_ = &disk;
    WriteFileText(LeafOut("139c0412.out"), "packet for the hub");
    ASSERT_TRUE(Run());
    hubFiles_ = nullptr;
    EXPECT_EQ(ReadFileText(LeafOut("139c0412.out")), "packet for the hub") << "the sender keeps it\n"
                                                                            << AllLines(leafLog_);
    for (const std::string& name : FileNames(dir_.Path() / "hub/in")) EXPECT_TRUE(name.ends_with(".part")) << name;
    EXPECT_NE(AllLines(hubLog_).find(" FSER "), std::string::npos) << AllLines(hubLog_);
    for (const char* side : {"leaf/out", "hub/out"})
      for (const std::string& name : FileNames(dir_.Path() / side)) EXPECT_FALSE(name.ends_with(".bsy")) << name;
  }
  // With the disk whole again the packet arrives, once.
  ASSERT_TRUE(Run());
  EXPECT_FALSE(fs::exists(LeafOut("139c0412.out"))) << AllLines(leafLog_);
  std::vector<std::string> packets;
  for (const std::string& name : FileNames(dir_.Path() / "hub/in"))
    if (name.ends_with(".pkt")) packets.push_back(ReadFileText(dir_.Path() / "hub/in" / name));
  EXPECT_EQ(packets, std::vector<std::string>{"packet for the hub"});
}

TEST_P(MailerSessionTest, AFlowFileThatCannotBeRewrittenKeepsItsLinesAndSaysSo) {
  const fs::path news = dir_.Path() / "files/news.tic";
  WriteFileText(news, "tic");
  WriteFileText(LeafOut("139c0412.flo"), "^" + news.string() + "\n");
  // The previous version's name is taken by a directory with something in it.
  fs::create_directories(LeafOut("139c0412.flo.old"));
  WriteFileText(LeafOut("139c0412.flo.old") / "in-the-way", "");
  ASSERT_TRUE(Run());
  EXPECT_EQ(ReadFileText(dir_.Path() / "hub/in/news.tic"), "tic");
  EXPECT_NE(AllLines(leafLog_).find(" WARN Datei news.tic wurde gesendet, konnte aber im Outbound nicht erledigt werden"),
            std::string::npos)
      << AllLines(leafLog_);
  EXPECT_EQ(ReadFileText(LeafOut("139c0412.flo")), "^" + news.string() + "\n");
  for (const std::string& name : FileNames(dir_.Path() / "leaf/out")) EXPECT_FALSE(name.ends_with(".bsy")) << name;
}

// The protocol's debug lines reach the log only while the view asks for
// them, and never carry the session password.
class TDetailsView : public TMailerView {
public:
  bool ProtocolDetails() const override { return Details; }
  bool Details = false;
};

TEST_P(MailerSessionTest, ProtocolDetailsAreLoggedOnlyWhenAsked) {
  TDetailsView view;
  leafView_ = &view;
  for (const bool details : {false, true}) {
    view.Details = details;
    leafLog_.Clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(leafEnd_, TSessionEnd::Completed) << AllLines(leafLog_);
    const std::string log = AllLines(leafLog_);
    EXPECT_EQ(log.find(" DEBG ") != std::string::npos, details) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, MailerSessionTest, ::testing::Values(BinkPCase, EmsiCase, HydraCase),
                         [](const auto& info) { return std::string(info.param.Name); });

class EmsiSessionTest : public MailerSessionTest {};

// What the view was shown of the remote.
class TRemoteView : public TMailerView {
public:
  void RemoteInfo(const std::string& system, const std::string& sysop, const std::string& mailer) override {
    Shown = system + "|" + sysop + "|" + mailer;
  }
  std::string Shown;
};

TEST_P(EmsiSessionTest, TheRemotesEmsiDatIsLoggedBetweenSeparatorsAndShown) {
  hub_.Sysop = "Hub Sysop";
  hub_.Location = "Hubtown";
  hub_.Phone = "49-30-123456";
  hub_.DeviceFlags = "V32B,V34";
  TRemoteView view;
  leafView_ = &view;
  ASSERT_TRUE(Run());
  EXPECT_EQ(leafEnd_, TSessionEnd::Completed) << AllLines(leafLog_);
  EXPECT_EQ(view.Shown, "Hub|Hub Sysop|HB/QL Mailer " HARBINET_VERSION "/NoSerial");
  const std::string log = AllLines(leafLog_);
  // The lines between the first two separators, without date and time.
  std::string block;
  int separators = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line) && separators < 2;) {
    const std::string coded = line.substr(20);
    if (coded == "==== " + std::string(64, '=')) ++separators;
    else if (separators == 1) block += coded + "\n";
  }
  EXPECT_EQ(separators, 2) << log;
  EXPECT_EQ(block,
            "RSYS Hub\nRSOP Hub Sysop\nRVER HB/QL Mailer " HARBINET_VERSION "/NoSerial\nRLOC Hubtown\n"
            "RPHO 49-30-123456\n"
            "RFLG V32B,V34\nRCMO ZAP\nRLNK 8N1,PUA\n");
  for (const char* line : {" EMSI Sende Handshake", " EMSI Handshake gesendet", " EMSI Handshake empfangen",
                           " EMSI EMSI Handshake komplett", " ECPR ZedZap Sitzung"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST_P(EmsiSessionTest, AnEmptySendListCarriesADummyPacketOnlyWhenAsked) {
  for (const bool dummy : {false, true}) {
    SCOPED_TRACE(dummy ? "SendDummy on" : "SendDummy off");
    leaf_.SendDummy = hub_.SendDummy = dummy;
    leaf_.Uplinks[0].PacketPassword = "pktpw";
    leafLog_.Clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(leafEnd_, TSessionEnd::Completed) << AllLines(leafLog_);
    const std::string log = AllLines(leafLog_);
    EXPECT_NE(log.find(dummy ? " NOSD Es wird ein Dummypaket gesendet" : " NOSD Keine Dateien zu senden"),
              std::string::npos)
        << log;
    const std::set<std::string> arrived = FileNames(dir_.Path() / "hub/in");
    ASSERT_EQ(arrived.size(), dummy ? 1u : 0u);
    if (dummy) {
      // An empty packet from the leaf to the hub with the packet password,
      // gone from the leaf's outbound with its flow file line.
      const std::string packet = ReadFileText(dir_.Path() / "hub/in" / *arrived.begin());
      ASSERT_EQ(packet.size(), 60u);
      EXPECT_EQ(packet.substr(58), std::string(2, '\0'));
      EXPECT_EQ(packet.substr(26, 5), "pktpw");
      EXPECT_EQ(FileNames(dir_.Path() / "leaf/in").size(), 1u) << "the hub's dummy for the leaf";
      EXPECT_EQ(ReadFileText(LeafOut("139c0412.flo")), "");
      for (const std::string& name : FileNames(dir_.Path() / "leaf/out"))
        EXPECT_FALSE(name.ends_with(".pkt")) << name;
      fs::remove_all(dir_.Path() / "hub/in");
      fs::create_directories(dir_.Path() / "hub/in");
    }
  }
}

TEST_P(EmsiSessionTest, ARemoteFallingSilentMidFileEndsTheSessionWithTheFileQueued) {
  WriteFileText(LeafOut("139c0412.out"), std::string(64 * 1024, 'p'));
  hubSilentAfter_ = 8 * 1024;
  ASSERT_TRUE(Run());
  EXPECT_EQ(leafEnd_, TSessionEnd::Broken) << AllLines(leafLog_);
  const std::string log = AllLines(leafLog_);
  EXPECT_NE(log.find(" TOUT Timeout"), std::string::npos) << log;
  EXPECT_EQ(log.find(" SENT "), std::string::npos) << log;
  EXPECT_EQ(ReadFileText(LeafOut("139c0412.out")).size(), 64u * 1024);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EmsiSessionTest, ::testing::Values(EmsiCase),
                         [](const auto& info) { return std::string(info.param.Name); });

// The same address twice in the remote's EMSI_DAT (with and without its
// domain) is served once and said so.
// A calling EMSI session fed the remote's words directly.
struct TFedSession {
  TTempDir Dir;
  TMailerSetup Setup = [this] {
    TMailerSetup setup;
    setup.Inbound = Dir.Path() / "in";
    setup.Outbound = Dir.Path() / "out";
    return setup;
  }();
  TMailerLog Log;
  TMailerSession Session{Setup, Log, nullptr, TMailerRole::Caller, TMailerProtocol::Emsi};
};

TEST(EmsiRemoteData, AnAddressGivenTwiceIsWarnedOfAndUsedOnce) {
  TFedSession fed;
  TEmsiData data;
  data.Addresses = {"2:5020/1042@fidonet", "2:5020/1042", "2:5020/1"};
  fed.Session.RemoteData(data);
  const std::string lines = AllLines(fed.Log);
  EXPECT_NE(lines.find(" WARN Warnung: Die AKA 2:5020/1042 ist doppelt!"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("AKA 2:5020/1 "), std::string::npos) << lines;
}

// A Hydra chat line is logged as HMSG without its closing NUL, escaped
// like any remote text; data for other devices is not logged.
TEST(HydraChat, AChatLineIsLoggedAsHmsg) {
  TFedSession fed;
  fed.Session.DeviceData("MSG", std::string("Hallo\x1b[2J Welt") + '\0');
  fed.Session.DeviceData("CON", "not a chat");
  const std::string lines = AllLines(fed.Log);
  EXPECT_NE(lines.find(" HMSG Hallo\\x1b[2J Welt\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("not a chat"), std::string::npos) << lines;
}

}  // namespace
