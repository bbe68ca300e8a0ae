// EMSI sessions against ifcico on 127.0.0.1: our calling side against an
// answering ifcico (socat hands it the connection) and ifcico calling our
// answering side, with each protocol both can speak; files both ways are
// compared byte for byte, a protected session is secure and a wrong
// password moves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "IfcicoPeer.h"
#include "TempDir.h"
#include "comm/Emsi.h"
#include "comm/TcpDevice.h"
#include "comm/TcpListener.h"
#include "comm/support/BinkPNode.h"
#include "comm/support/BinkPScript.h"
#include "comm/support/EmsiRecording.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct TProtocolCase {
  const char* name;
  std::string options;  // ifcico's
  TEmsiProtocol expected;
};

const TProtocolCase ProtocolCases[] = {
    {"ZedZap", "NoTcp NoHydra", TEmsiProtocol::ZedZap},
    {"ZModem", "NoTcp NoHydra NoZedZap", TEmsiProtocol::ZModem},
    {"Hydra", "NoTcp NoZedZap NoZmodem", TEmsiProtocol::Hydra},
};

class IfcicoTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string missing = MissingIfcicoPeer();
    if (missing.empty()) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      FAIL() << missing << " is missing: install the Debian packages ifcico and socat (scripts/setup)";
    GTEST_SKIP() << missing << " is not installed (Debian packages ifcico, socat); run scripts/setup";
  }

  // A fresh directory for one session: ours (inbound "in"), ifcico's and
  // the files each side sends.
  void Fresh(const std::string& name) {
    run_ = dir_.Path() / name;
    fs::create_directories(run_ / "ours" / "in");
    up_ = RandomBytes(300'000, 1);
    down_ = RandomBytes(500'000, 2);
    WriteWholeFile(run_ / "up.bin", up_);
    WriteWholeFile(run_ / "a.pkt", "a small packet");
    WriteWholeFile(run_ / "down.bin", down_);
    owner_ = TEmsiRecording();
    owner_.ToSend = {(run_ / "up.bin").string(), (run_ / "a.pkt").string()};
  }
  std::unique_ptr<TQLEmsi> Core(TQLEmsiRole role, const std::string& address) {
    auto core = std::make_unique<TQLEmsi>(role, files_, owner_);
    TEmsiData own;
    own.Addresses = {address};
    own.SystemName = "Harbinet Test";
    own.Sysop = "Test Sysop";
    own.MailerName = "Harbinet";
    core->SetOwnData(own);
    core->SetDestinationPath((run_ / "ours" / "in").string() + "/");
    return core;
  }
  // Our point calls the answering ifcico hub; its log when it failed.
  std::string CallIfcico(TQLEmsi& core, const TIfcico& hub) {
    const uint16_t port = FreeLoopbackPort();
    TProcess socat = hub.Answer(port);
    if (!WaitLoopbackPortInListenState(port)) return "socat does not listen: " + socat.ErrSoFar();
    TQLTCP device;
    device.SetRemote("127.0.0.1:" + std::to_string(port));
    device.Connect();
    if (!WaitForDeviceState(device, TQLDeviceState::Connected)) return "no connection";
    RunSession(device, core);
    const TProcessResult result = socat.Wait(30s);
    return result.Status == 0 ? "" : "exit " + std::to_string(result.Status) + ": " + hub.Log();
  }
  // The ifcico point calls our answering hub.
  std::string AnswerIfcico(TQLEmsi& core, const TIfcico& point) {
    TQLTcpListener listener;
    if (!listener.Listen("127.0.0.1", 0)) return "cannot listen";
    TProcess ifcico = point.Call(static_cast<uint16_t>(listener.Port()), "f1042.n5020.z2");
    TQLTCP device;
    if (!listener.AcceptInto(device, 20s)) return "no call: " + point.Log();
    RunSession(device, core);
    const TProcessResult result = ifcico.Wait(30s);
    return result.Status == 0 ? "" : "exit " + std::to_string(result.Status) + ": " + point.Log();
  }

  // A protected session with `remote` ended well: our files are in its
  // protected inbound, its file in ours.
  void ExpectExchanged(const TQLEmsi& core, const TProtocolCase& c, const TIfcico& remote, const std::string& address) {
    EXPECT_EQ(core.End(), TQLEmsiEnd::Completed) << core.EndText();
    EXPECT_EQ(core.Protocol(), c.expected);
    EXPECT_TRUE(core.Secure());
    EXPECT_EQ(core.RemoteAddresses(), std::vector<std::string>{address});
    EXPECT_TRUE(ReadWholeFile(remote.Dir / "pin" / "up.bin") == up_);
    EXPECT_EQ(ReadWholeFile(remote.Dir / "pin" / "a.pkt"), "a small packet");
    EXPECT_TRUE(ReadWholeFile(run_ / "ours" / "in" / "down.bin") == down_);
    EXPECT_EQ(owner_.Starting("FileSent").size(), 2u);
    EXPECT_EQ(owner_.Starting("ProtocolBegin").size(), 2u) << "two batches";
  }
  TTempDir dir_;
  fs::path run_;
  std::string up_, down_;
  TQLDiskFiles files_;
  TEmsiRecording owner_;
};

TEST_F(IfcicoTest, OurCallerExchangesFilesWithAnsweringIfcicoInAProtectedSession) {
  for (const TProtocolCase& c : ProtocolCases) {
    SCOPED_TRACE(c.name);
    Fresh(std::string("call-") + c.name);
    TIfcico hub(run_ / "ifcico", "2:5020/1042", c.options, "password 2:5020/1042.7 secret");
    TIfcico::Queue(IfcicoFlowFile(hub.Dir / "outb", 5020, 1042, 7), run_ / "down.bin");
    auto core = Core(TQLEmsiRole::Caller, "2:5020/1042.7");
    core->SetCalled("2:5020/1042", "secret");
    ASSERT_EQ(CallIfcico(*core, hub), "");
    ExpectExchanged(*core, c, hub, "2:5020/1042");
  }
}

TEST_F(IfcicoTest, AWrongPasswordIsRefusedByIfcicoAndNothingMoves) {
  Fresh("wrong-password");
  TIfcico hub(run_ / "ifcico", "2:5020/1042", ProtocolCases[0].options, "password 2:5020/1042.7 secret");
  TIfcico::Queue(IfcicoFlowFile(hub.Dir / "outb", 5020, 1042, 7), run_ / "down.bin");
  auto core = Core(TQLEmsiRole::Caller, "2:5020/1042.7");
  core->SetCalled("2:5020/1042", "guess");
  CallIfcico(*core, hub);
  EXPECT_EQ(core->End(), TQLEmsiEnd::Refused);
  EXPECT_EQ(core->EndText(), "The remote refused our password");
  EXPECT_TRUE(owner_.Starting("File").empty());
  EXPECT_TRUE(fs::is_empty(run_ / "ours" / "in"));
  for (const char* inbound : {"in", "pin", "lin"}) EXPECT_FALSE(fs::exists(hub.Dir / inbound / "up.bin")) << inbound;
}

TEST_F(IfcicoTest, IfcicoCallingOurAnsweringSideExchangesFiles) {
  for (const TProtocolCase& c : ProtocolCases) {
    SCOPED_TRACE(c.name);
    Fresh(std::string("answer-") + c.name);
    TIfcico point(run_ / "ifcico", "2:5020/1042.7", c.options, "password 2:5020/1042 secret");
    TIfcico::Queue(IfcicoFlowFile(point.Dir / "outb", 5020, 1042, 0), run_ / "down.bin");
    TPasswordList passwords;
    passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    auto core = Core(TQLEmsiRole::Answerer, "2:5020/1042");
    core->SetPasswords(&passwords);
    ASSERT_EQ(AnswerIfcico(*core, point), "");
    ExpectExchanged(*core, c, point, "2:5020/1042.7");
  }
}

TEST_F(IfcicoTest, OurAnsweringSideRefusesIfcicoWithAWrongPassword) {
  Fresh("answer-wrong-password");
  TIfcico point(run_ / "ifcico", "2:5020/1042.7", ProtocolCases[0].options, "password 2:5020/1042 guess");
  TIfcico::Queue(IfcicoFlowFile(point.Dir / "outb", 5020, 1042, 0), run_ / "down.bin");
  TPasswordList passwords;
  passwords.Passwords = {{"2:5020/1042.7", "secret"}};
  auto core = Core(TQLEmsiRole::Answerer, "2:5020/1042");
  core->SetPasswords(&passwords);
  AnswerIfcico(*core, point);
  EXPECT_EQ(core->End(), TQLEmsiEnd::Refused);
  EXPECT_EQ(core->EndText(), "Bad password from 2:5020/1042.7");
  EXPECT_TRUE(fs::is_empty(run_ / "ours" / "in"));
  EXPECT_FALSE(fs::exists(point.Dir / "pin" / "up.bin"));
  EXPECT_TRUE(fs::exists(IfcicoFlowFile(point.Dir / "outb", 5020, 1042, 0))) << "ifcico keeps its mail for later";
}

}  // namespace
