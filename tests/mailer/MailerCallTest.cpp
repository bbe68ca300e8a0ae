// A poll over real TCP on 127.0.0.1: our caller against our answering
// side (BinkP, EMSI raw and through telnet), a port nobody listens on (with redials), a remote that breaks the
// protocol and never closes, and polls that cannot start.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "FileText.h"
#include "TempDir.h"
#include "comm/TcpListener.h"
#include "comm/support/TestServer.h"
#include "core/TextHelpers.h"
#include "mailer/MailerCall.h"
#include "mailer/MailerSites.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Leaf{2, 5020, 99, 0};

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

TPollTarget Target(const std::string& flags) { return {"Loop Hub", Hub, {}, flags, {}}; }

TEST(MailerCall, OurPollAndOurAnswerExchangeMailOverTcp) {
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
  WriteFileText(leaf.Outbound / "139c0412.out", "up");
  WriteFileText(hub.Outbound / "139c0063.out", "down");
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub, answered);
  TMailerCall calling(leaf, {}, nullptr);
  const TPollOutcome polled = calling.Poll(Target("INA:127.0.0.1,IBN:" + std::to_string(listener.Port())));
  answer.join();
  EXPECT_EQ(polled.End, TPollEnd::Completed) << AllLines(calling.Log());
  EXPECT_EQ(answered.End, TPollEnd::Completed);
  EXPECT_TRUE(polled.Connected && polled.FilesReceived && answered.FilesReceived);
  EXPECT_FALSE(fs::exists(leaf.Outbound / "139c0412.out"));
  EXPECT_FALSE(fs::exists(hub.Outbound / "139c0063.out"));
  const std::string log = AllLines(calling.Log());
  for (const char* code : {" DSYS Verbinde mit Loop Hub (2:5020/1042)", " TBNK ", " HOST Verbinde mit Host 127.0.0.1:",
                           " CONN ", " SENT ", " RECD ", " DISC ", " TIME "})
    EXPECT_NE(log.find(code), std::string::npos) << code << "\n" << log;
}

TEST(MailerCall, OurEmsiPollAndAnswerExchangeMailRawAndThroughTelnet) {
  struct Case {
    const char* flag;
    bool telnet;
    const char* line;
  } const cases[] = {{"IFC", false, " TIFC Verwende ifcifo RAW Protokoll"},
                     {"ITN", true, " TTEL Verwende Telnet Protokoll"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    TTempDir dir;
    TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
    // Every byte value, IAC (255) among them, both ways.
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i % 256);
    WriteFileText(leaf.Outbound / "139c0412.out", "up" + bytes);
    WriteFileText(hub.Outbound / "139c0063.out", "down" + bytes);
    TQLTcpListener listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    TPollOutcome answered;
    std::jthread answer = AnswerOnce(listener, hub, answered, TMailerProtocol::Emsi, c.telnet);
    TMailerCall calling(leaf, {}, nullptr);
    const TPollOutcome polled =
        calling.Poll(Target("INA:127.0.0.1," + std::string(c.flag) + ":" + std::to_string(listener.Port())));
    answer.join();
    EXPECT_EQ(polled.End, TPollEnd::Completed) << AllLines(calling.Log());
    EXPECT_EQ(answered.End, TPollEnd::Completed);
    EXPECT_TRUE(polled.FilesReceived && answered.FilesReceived);
    EXPECT_FALSE(fs::exists(leaf.Outbound / "139c0412.out"));
    EXPECT_FALSE(fs::exists(hub.Outbound / "139c0063.out"));
    for (const auto& entry : fs::directory_iterator(leaf.Inbound))
      EXPECT_EQ(ReadFileText(entry.path()), "down" + bytes) << entry.path();
    for (const auto& entry : fs::directory_iterator(hub.Inbound))
      EXPECT_EQ(ReadFileText(entry.path()), "up" + bytes) << entry.path();
    const std::string log = AllLines(calling.Log());
    for (const char* line : {c.line, " EMSI EMSI Handshake komplett", " ECPR ", " SENT ", " RECD ", " DISC "})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

TEST(MailerCall, ARefusedConnectionIsRedialledThenFails) {
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  WriteFileText(leaf.Outbound / "139c0412.out", "up");
  int port;
  {
    TTestServer closed;
    port = closed.Port();
  }
  TCallOptions options;
  options.ReDials = 2;
  options.ReDialWait = 0s;
  TMailerCall call(leaf, options, nullptr);
  const TPollOutcome outcome = call.Poll(Target("INA:127.0.0.1,IBN:" + std::to_string(port)));
  EXPECT_EQ(outcome.End, TPollEnd::ConnectFailed);
  EXPECT_FALSE(outcome.Connected);
  const std::string log = AllLines(call.Log());
  EXPECT_EQ(Count(log, " HOST "), 3u) << log;
  EXPECT_EQ(Count(log, " FAIL Verbindung konnte nicht hergestellt werden"), 3u) << log;
  EXPECT_EQ(Count(log, " RDIA "), 1u) << log;
  EXPECT_TRUE(fs::exists(leaf.Outbound / "139c0412.out"));
  EXPECT_FALSE(fs::exists(leaf.Outbound / "139c0412.bsy"));
}

// A call that cannot be made says why in the log and in the outcome: not
// "invalid address" for a host that is not found.
TEST(MailerCall, AFailedConnectionSaysWhy) {
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  int port;
  {
    TTestServer closed;
    port = closed.Port();
  }
  const std::string refused = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string flags, line, reason;
  } cases[] = {
      {"INA:127.0.0.1,IBN:" + std::to_string(port), " FAIL " + refused + " lehnt die Verbindung ab",
       refused + " lehnt die Verbindung ab"},
      {"INA:no-such-host.invalid,IBN", " IREM Host no-such-host.invalid nicht gefunden",
       "Host no-such-host.invalid nicht gefunden"},
  };
  for (const Case& c : cases) {
    TMailerCall call(leaf, {}, nullptr);
    const TPollOutcome outcome = call.Poll(Target(c.flags));
    const std::string log = AllLines(call.Log());
    EXPECT_EQ(outcome.End, TPollEnd::ConnectFailed) << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_EQ(outcome.Reason.rfind(c.reason, 0), 0u) << outcome.Reason;
    EXPECT_EQ(log.find("Ungültige Adresse"), std::string::npos) << log;
  }
}

TEST(MailerCall, AFatalProtocolErrorHangsUpThoughTheRemoteStaysConnected) {
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TCallOptions options;
  options.HangupGrace = 500ms;
  TMailerCall call(leaf, options, nullptr);
  int peer = -1;
  std::jthread remote([&] {
    peer = server.Accept();
    WriteAll(peer, std::string("\x00\x03xyz", 5));  // a data frame before the handshake
  });
  const auto started = std::chrono::steady_clock::now();
  const TPollOutcome outcome = call.Poll(Target("INA:127.0.0.1,IBN:" + std::to_string(server.Port())));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  remote.join();
  EXPECT_EQ(outcome.End, TPollEnd::Broken) << AllLines(call.Log());
  EXPECT_TRUE(outcome.Connected);
  EXPECT_NE(AllLines(call.Log()).find(" DISC "), std::string::npos);
  if (peer >= 0) ::close(peer);
}

TEST(MailerCall, PollsThatCannotStartSayWhy) {
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  struct Case {
    std::string system, flags;
    bool uplinkActive;
    TPollEnd end;
    std::string line;
  } cases[] = {
      {"Loop Hub", "INA:127.0.0.1,IBN", false, TPollEnd::NoUplink, " FAIL Keine aktive Verbindung"},
      {"Loop Hub", "V34", true, TPollEnd::NoTransport, " DIAL Kein Gerät zugewiesen!"},
      {"", "ITN", true, TPollEnd::NoTransport, " DIAL Für 2:5020/1042 ist nur TCP/IP möglich"},
  };
  for (const Case& c : cases) {
    leaf.Uplinks[0].Active = c.uplinkActive;
    TMailerCall call(leaf, {}, nullptr);
    EXPECT_EQ(call.Poll({c.system, Hub, {}, c.flags, {}}).End, c.end) << c.flags;
    EXPECT_NE(AllLines(call.Log()).find(c.line), std::string::npos) << AllLines(call.Log());
  }
}

}  // namespace
