// A poll by modem: our caller dials a fake modem on a pty that bridges the
// call to our answering side on 127.0.0.1. The device is chosen by the
// node's flags, the number translated and dialled with its modifiers, the
// rate logged; BUSY and NO ANSWER are redialled with the next number in
// one poll whose log holds every attempt; a device that cannot be used is
// not redialled; the handshake keeps its time limit; a carrier lost
// mid-file leaves the part for a resume.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeModem.h"
#include "FileText.h"
#include "MailerSites.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "mailer/DialNumber.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Leaf{2, 5020, 99, 0};
using TAnswer = TFakeModem::TAnswer;

std::string AllLines(TMailerLog& log) {
  std::string text;
  for (const std::u16string& line : log.Lines()) text += Utf16ToUtf8(line) + "\n";
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> Dialled(const TFakeModem& modem) {
  std::vector<std::string> dials;
  for (const std::string& command : modem.Commands())
    if (command.starts_with("ATD")) dials.push_back(command);
  return dials;
}

class MailerModemTest : public ::testing::Test {
protected:
  // Options with the fake modem as the one device, for V.34 and V.32bis.
  TCallOptions Options(const std::string& line) {
    TCallOptions options;
    options.Modem.DeviceNames = {"/dev/ttyS7", line};
    options.Modem.DeviceFlags = {"X75", "V34,V32b"};
    options.Modem.Line.EscapeGuard = 50ms;
    options.Modem.Line.DialTimeout = 3s;
    options.Modem.LockDirectory = (dir_.Path() / "locks").string();
    fs::create_directories(dir_.Path() / "locks");
    options.ReDialWait = 0s;
    return options;
  }

  TTempDir dir_;
  TMailerSetup leaf_ = SiteSetup(dir_.Path() / "leaf", Hub, Leaf);
  TMailerSetup hub_ = SiteSetup(dir_.Path() / "hub", Leaf, Hub);
};

TEST(DialNumber, CanonicalFormAndDialString) {
  struct TCase {
    const char *Number, *Canonical, *Dial;
  } const cases[] = {
      {"+49-30-123456", "+49 (30) 123456", "4930123456"},
      {"+49 (30) 123456", "+49 (30) 123456", "4930123456"},
      {"+1 5551234", "+1 () 5551234", "15551234"},
      {"0,w030-12*3#4p5t6", "", "0,W03012*3#4P5T6"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CanonicalNumber(c.Number), c.Canonical) << c.Number;
    EXPECT_EQ(DialString(c.Number), c.Dial) << c.Number;
  }
}

TEST_F(MailerModemTest, APollByModemExchangesMailWithOurAnswer) {
  WriteFileText(leaf_.Outbound / "139c0412.out", "up");
  WriteFileText(hub_.Outbound / "139c0063.out", "down");
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub_, answered, TMailerProtocol::Emsi);
  TFakeModem modem({.BridgePort = static_cast<uint16_t>(listener.Port())});
  TCallOptions options = Options(modem.Path());
  options.Modem.DialTrans = {"+49-30- 0,", "+49- 0"};
  TMailerCall calling(leaf_, options, nullptr);
  // V32T implies V32b, which the fake modem's device has.
  const TPollOutcome polled = calling.Poll({"Loop Hub", Hub, {"+49-30-123456"}, "CM,V32T", {}});
  answer.join();
  const std::string log = AllLines(calling.Log());
  EXPECT_EQ(polled.End, TPollEnd::Completed) << log;
  EXPECT_EQ(answered.End, TPollEnd::Completed);
  EXPECT_TRUE(polled.FilesReceived && answered.FilesReceived);
  EXPECT_FALSE(fs::exists(leaf_.Outbound / "139c0412.out"));
  EXPECT_EQ(Dialled(modem), std::vector<std::string>{"ATDT0,123456"});
  for (const char* line : {" DIAL Nichtkanonische Nummer: 0,123456", " CONN ", " RATE Geschwindigkeit ist 33600 BPS",
                           " EMSI EMSI Handshake komplett", " SENT ", " RECD ", " DISC "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(modem.Commands().back(), "ATH0");
}

TEST_F(MailerModemTest, BusyAndNoAnswerAreRedialledWithTheNextNumberInOnePoll) {
  TFakeModem modem({.Answers = {TAnswer::Busy, TAnswer::NoCarrier, TAnswer::Busy}});
  TCallOptions options = Options(modem.Path());
  options.ReDials = 2;
  TMailerCall calling(leaf_, options, nullptr);
  const TPollOutcome polled = calling.Poll({"Loop Hub", Hub, {"+49-30-123456", "0w55*1"}, "V34", {}});
  const std::string log = AllLines(calling.Log());
  EXPECT_EQ(polled.End, TPollEnd::ConnectFailed) << log;
  EXPECT_EQ(Dialled(modem), (std::vector<std::string>{"ATDT4930123456", "ATDT0W55*1", "ATDT4930123456"}));
  EXPECT_EQ(Count(log, " DSYS "), 1u) << log;
  EXPECT_EQ(Count(log, " DIAL Kanonische Nummer: +49 (30) 123456"), 2u) << log;
  EXPECT_EQ(Count(log, " DIAL Nichtkanonische Nummer: 0W55*1"), 1u) << log;
  EXPECT_EQ(Count(log, " BUSY Besetzt"), 2u) << log;
  EXPECT_EQ(Count(log, " NOAN Keine Antwort"), 1u) << log;
  EXPECT_EQ(Count(log, " FAIL Verbindung konnte nicht hergestellt werden"), 3u) << log;
  EXPECT_EQ(Count(log, " RDIA "), 1u) << log;
}

TEST_F(MailerModemTest, ADeviceThatCannotBeUsedIsNotRedialled) {
  TCallOptions options = Options((dir_.Path() / "no-such-tty").string());
  options.ReDials = 3;
  TMailerCall calling(leaf_, options, nullptr);
  const TPollOutcome polled = calling.Poll({"Loop Hub", Hub, {"123"}, "V32b", {}});
  const std::string log = AllLines(calling.Log());
  EXPECT_EQ(polled.End, TPollEnd::ConnectFailed) << log;
  EXPECT_EQ(Count(log, " NODV "), 1u) << log;
  EXPECT_EQ(Count(log, " HOST "), 1u) << log;
}

TEST_F(MailerModemTest, NodesNoDeviceFitsOrWithoutANumberAreNotCalled) {
  TFakeModem modem({});
  TMailerCall calling(leaf_, Options(modem.Path()), nullptr);
  EXPECT_EQ(calling.Poll({"Loop Hub", Hub, {"123"}, "H16", {}}).End, TPollEnd::NoTransport);
  EXPECT_NE(AllLines(calling.Log()).find(" DIAL Kein Gerät zugewiesen!"), std::string::npos);
  EXPECT_EQ(calling.Poll({"Loop Hub", Hub, {}, "V34", {}}).End, TPollEnd::NoTransport);
  EXPECT_NE(AllLines(calling.Log()).find(" IREM "), std::string::npos);
  EXPECT_EQ(modem.Dials(), 0);
}

// The modem echoes: the remote never says EMSI. The handshake ends at its
// limit, as over TCP.
TEST_F(MailerModemTest, TheHandshakeAfterConnectHasItsTimeLimit) {
  TFakeModem modem({});
  TCallOptions options = Options(modem.Path());
  options.Emsi.HandshakeTimeout = 2s;
  TMailerCall calling(leaf_, options, nullptr);
  const auto started = std::chrono::steady_clock::now();
  const TPollOutcome polled = calling.Poll({"Loop Hub", Hub, {"123"}, "V34", {}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_TRUE(polled.Connected);
  EXPECT_NE(polled.End, TPollEnd::Completed) << AllLines(calling.Log());
  EXPECT_NE(AllLines(calling.Log()).find(" DISC "), std::string::npos);
}

TEST_F(MailerModemTest, ACarrierLostMidFileKeepsThePartForResume) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + " of the big file\n";
  WriteFileText(dir_.Path() / "big.txt", big);
  WriteFileText(hub_.Outbound / "139c0063.flo", (dir_.Path() / "big.txt").string() + "\n");
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub_, answered, TMailerProtocol::Emsi);
  TFakeModem modem({.BridgePort = static_cast<uint16_t>(listener.Port()), .CarrierLostAfter = big.size() / 2});
  TMailerCall calling(leaf_, Options(modem.Path()), nullptr);
  const TPollOutcome polled = calling.Poll({"Loop Hub", Hub, {"123"}, "V34", {}});
  answer.join();
  EXPECT_TRUE(modem.CarrierLost());
  EXPECT_NE(polled.End, TPollEnd::Completed) << AllLines(calling.Log());
  EXPECT_FALSE(fs::exists(leaf_.Inbound / "big.txt"));
  uintmax_t kept = 0;
  for (const auto& entry : fs::directory_iterator(leaf_.Inbound)) kept += fs::file_size(entry.path());
  EXPECT_GT(kept, 0u) << AllLines(calling.Log());
  EXPECT_LT(kept, big.size());
  EXPECT_NE(ReadFileText(dir_.Path() / "big.txt"), "") << "the sender keeps its file";
}

}  // namespace
