// "harbinet poll" of a mailbox reached only by modem, against a real
// ifcico answering behind a fake modem on a pty: the program dials the
// mailbox's number on the device whose flags fit, the modem connects at
// 33600 and bridges the call to ifcico on 127.0.0.1. With Hydra and with
// ZedZap the point's packet reaches ifcico and ifcico's queued file comes
// down whole; BUSY and NO ANSWER are redialled within one poll; a carrier
// lost mid-file leaves the part, and the next poll brings the file whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "FakeModem.h"
#include "FileText.h"
#include "IfcicoPeer.h"
#include "Process.h"
#include "TempDir.h"
#include "app/PointProfile.h"
#include "app/ProgramUnderTest.h"
#include "mailer/PollProfile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1042, 7};
using TAnswer = TFakeModem::TAnswer;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string AllFiles(const fs::path& dir) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file()) all += ReadFileText(entry.path());
  return all;
}

class ModemPollTest : public ::testing::Test {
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
    ConfigurePoll(home_, Hub, Point, "secret", 0);
    port_ = FreeLoopbackPort();
  }

  // The mailbox "Uplink" with a phone number and a V.34 modem, the fake
  // modem's line as the one V.34 device, redials as given.
  void ConfigureModem(const std::string& line, int redials) {
    TWinRegistry store;
    store.Load(home_ / "harbinet.reg");
    TMBList boxes;
    auto box = std::make_unique<TMailBox>();
    box->Name = u"Uplink";
    box->Address.SetAddress(Hub);
    box->Numbers = {"+7-095-5551234"};
    box->Flags = "V34";
    boxes.AddMailBox(std::move(box));
    boxes.Save(store, TMBList::ListKey);
    store.WriteStringList("Mailer\\DeviceNames", {line});
    store.WriteStringList("Mailer\\DeviceFlags", {"V34,V32b"});
    store.WriteInteger("Mailer", "ReDials", redials);
    store.WriteInteger("Mailer", "ReDialWait", 0);
    store.Save(home_ / "harbinet.reg");
  }

  // ifcico as the hub, Hydra only, with `news` queued for the point.
  TIfcico HubQueueing(const std::string& news, const char* options = "NoTcp NoZedZap NoZmodem") {
    TIfcico hub(dir_.Path() / "hub", "2:5020/1042@fidonet", options, "password 2:5020/1042.7 secret");
    WriteFileText(dir_.Path() / "news.txt", news);
    TIfcico::Queue(IfcicoFlowFile(hub.Dir / "outb", 5020, 1042, 7), dir_.Path() / "news.txt");
    return hub;
  }

  void WaitListening(TProcess& answering) {
    for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(ListeningOnLoopback(port_)) << answering.ErrSoFar();
  }

  TTempDir dir_;
  fs::path home_;
  uint16_t port_ = 0;
};

struct TProtocolCase {
  const char* Name;
  const char* IfcicoOptions;
  const char* Session;
};

class ModemProtocolTest : public ModemPollTest, public ::testing::WithParamInterface<TProtocolCase> {};

TEST_P(ModemProtocolTest, MailGoesUpAndAQueuedFileComesDown) {
  WriteFileText(dir_.Path() / "netmail.txt", "Hello boss,\nthis came by modem.\n");
  const TProcessResult post =
      Harbinet(home_, {"post", "--area", "NETMAIL", "--to", "Test Sysop", "--to-addr", "2:5020/1042", "--subject",
                       "Netmail up", "--file", (dir_.Path() / "netmail.txt").string()});
  ASSERT_EQ(post.Status, 0) << post.Err;
  std::string news;
  for (int i = 0; i < 20000; ++i) news += "line " + std::to_string(i) + " of the news\n";
  const TIfcico hub = HubQueueing(news, GetParam().IfcicoOptions);
  TProcess answering = hub.Answer(port_);
  ASSERT_NO_FATAL_FAILURE(WaitListening(answering));
  TFakeModem modem({.BridgePort = port_});
  ConfigureModem(modem.Path(), 0);

  const TProcessResult poll = Harbinet(home_, {"poll"});
  answering.Wait(30s);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
  for (const char* line : {" DIAL Kanonische Nummer: +7 (095) 5551234", " RATE Geschwindigkeit ist 33600 BPS",
                           " EMSI EMSI Handshake komplett", " RSYS Loop Ifcico", GetParam().Session})
    EXPECT_TRUE(Has(poll.Out, line)) << line << "\n" << poll.Out;
  EXPECT_FALSE(Has(poll.Out + poll.Err, "secret")) << poll.Out;
  const std::vector<std::string> commands = modem.Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[1], "ATDT70955551234");
  EXPECT_TRUE(Has(AllFiles(hub.Dir / "pin"), "Hello boss,\rthis came by modem.")) << hub.Log();
  EXPECT_TRUE(ReadFileText(home_ / "Inbound" / "news.txt") == news) << "news.txt came down damaged or not at all";
}

INSTANTIATE_TEST_SUITE_P(Protocols, ModemProtocolTest,
                         ::testing::Values(TProtocolCase{"Hydra", "NoTcp NoZedZap NoZmodem", " ECPR Hydra Sitzung"},
                                           TProtocolCase{"ZedZap", "NoTcp NoHydra", " ECPR ZedZap Sitzung"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ModemPollTest, BusyAndNoAnswerAreRedialledInOnePoll) {
  const TIfcico hub = HubQueueing("short news\n");
  TProcess answering = hub.Answer(port_);
  ASSERT_NO_FATAL_FAILURE(WaitListening(answering));
  TFakeModem modem({.Answers = {TAnswer::Busy, TAnswer::NoCarrier, TAnswer::Connect}, .BridgePort = port_});
  ConfigureModem(modem.Path(), 2);
  const TProcessResult poll = Harbinet(home_, {"poll"});
  answering.Wait(30s);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
  EXPECT_EQ(modem.Dials(), 3);
  EXPECT_EQ(Count(poll.Out, " DSYS "), 1u) << poll.Out;
  EXPECT_EQ(Count(poll.Out, " BUSY Besetzt"), 1u) << poll.Out;
  EXPECT_EQ(Count(poll.Out, " NOAN Keine Antwort"), 1u) << poll.Out;
  EXPECT_EQ(Count(poll.Out, " CONN "), 1u) << poll.Out;
  EXPECT_EQ(ReadFileText(home_ / "Inbound" / "news.txt"), "short news\n");
}

TEST_F(ModemPollTest, ACarrierLostMidFileKeepsThePartAndTheNextPollBringsTheFile) {
  std::string news;
  for (int i = 0; i < 60000; ++i) news += "line " + std::to_string(i) + " of the long news\n";
  const TIfcico hub = HubQueueing(news);
  {
    TProcess answering = hub.Answer(port_);
    ASSERT_NO_FATAL_FAILURE(WaitListening(answering));
    TFakeModem modem({.BridgePort = port_, .CarrierLostAfter = news.size() / 2});
    ConfigureModem(modem.Path(), 0);
    const TProcessResult poll = Harbinet(home_, {"poll"});
    answering.Wait(30s);
    EXPECT_TRUE(modem.CarrierLost());
    EXPECT_NE(poll.Status, 0) << poll.Out << poll.Err;
    EXPECT_FALSE(fs::exists(home_ / "Inbound" / "news.txt"));
    uintmax_t kept = 0;
    for (const auto& entry : fs::directory_iterator(home_ / "Inbound"))
      if (entry.is_regular_file()) kept += entry.file_size();
    EXPECT_GT(kept, 0u) << poll.Out;
  }
  TProcess answering = hub.Answer(port_);
  ASSERT_NO_FATAL_FAILURE(WaitListening(answering));
  TFakeModem modem({.BridgePort = port_});
  ConfigureModem(modem.Path(), 0);
  const TProcessResult poll = Harbinet(home_, {"poll"});
  answering.Wait(30s);
  ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
  EXPECT_TRUE(ReadFileText(home_ / "Inbound" / "news.txt") == news) << "news.txt came down damaged or not at all";
}

}  // namespace
