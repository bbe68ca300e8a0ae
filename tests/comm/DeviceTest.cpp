/*
 * Tests TQLDevice through a subclass whose connect and disconnect only record the call. The tests
 * cover the state transition table and the events it raises, sending and receiving through a
 * telnet filter and data triggers, and the reset of channels and filter on a new connection. They
 * also cover the device log and debug trace, with secrets masked. Reach puts the device in a known
 * starting state by calling Connect and then forcing ChangeState.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "comm/Device.h"
#include "comm/Secrets.h"
#include "comm/TelnetFilter.h"

namespace {

using S = TQLDeviceState;
using E = TQLDeviceEvent;

// A device whose connection is whatever the test says: DoConnect and
// DoDisconnect only record, and disconnecting ends in Idle at once.
class TTestDevice : public TQLDevice {
public:
  std::vector<std::string> Calls;
  std::string Remote() const override { return "test"; }
  void SetRemote(std::string_view) override {}
  std::string Description() const override { return "test"; }
  // What the device's own threads would do.
  void Received(std::string_view raw) { rxChannel_.Put(raw); }
  std::string TakeSent() {
    std::string all, chunk;
    while (!txChannel_.IsEmpty() && txChannel_.Get(chunk) == TQLChannel::TGet::Data) all += chunk;
    return all;
  }

protected:
  void DoConnect() override { Calls.push_back("DoConnect"); }
  void DoDisconnect() override {
    Calls.push_back("DoDisconnect");
    // Going straight to Idle lets Disconnect finish synchronously, so tests see Idle without any
    // device thread.
    ChangeState(S::Idle);
  }
};

class TRecorder : public TQLDeviceEvents {
public:
  std::vector<E> Events;
  std::vector<std::string> Triggered;
  void DeviceEvent(E event) override { Events.push_back(event); }
  void TriggerData(int handle, std::string_view bytes, bool&) override {
    Triggered.push_back(std::to_string(handle) + ":" + std::string(bytes));
  }
};

struct TStateCase {
  S From;
  S Requested;
  S Now;
  std::vector<E> Events;  // raised by the request
};

class DeviceStates : public testing::TestWithParam<TStateCase> {};

// Connect leaves the device in Connecting. Connected is then forced with ChangeState, standing in
// for what a device thread reports after a real connect.
void Reach(TTestDevice& device, S state) {
  if (state == S::Idle) return;
  device.Connect();
  if (state == S::Connected) device.ChangeState(S::Connected);
}

TEST_P(DeviceStates, FollowTheTransitionTable) {
  const TStateCase& c = GetParam();
  TTestDevice device;
  TRecorder recorder;
  device.SetEvents(&recorder);
  Reach(device, c.From);
  ASSERT_EQ(device.State(), c.From);
  // Events raised while reaching the start state are dropped, so only the requested change is
  // compared.
  recorder.Events.clear();
  device.ChangeState(c.Requested);
  EXPECT_EQ(device.State(), c.Now);
  EXPECT_EQ(recorder.Events, c.Events);
}

// A request is not always honoured as asked. Idle asked for Connected only reaches Connecting.
// Connecting asked for Cancelling raises Cancelling then Cancelled and ends Idle. Connected
// ignores requests for Connecting and Cancelling.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceStates,
    testing::Values(TStateCase{S::Idle, S::Connecting, S::Connecting, {E::Connecting}},
                    TStateCase{S::Idle, S::Connected, S::Connecting, {E::Connecting}},
                    TStateCase{S::Idle, S::Disconnecting, S::Idle, {}},
                    TStateCase{S::Idle, S::Idle, S::Idle, {}},
                    TStateCase{S::Connecting, S::Idle, S::Idle, {E::ConnectFailed}},
                    TStateCase{S::Connecting, S::Connected, S::Connected, {E::Connected}},
                    TStateCase{S::Connecting, S::Disconnecting, S::Connecting, {}},
                    TStateCase{S::Connecting, S::Cancelling, S::Idle, {E::Cancelling, E::Cancelled}},
                    TStateCase{S::Connected, S::Idle, S::Idle, {E::Disconnecting, E::Disconnected}},
                    TStateCase{S::Connected, S::Disconnecting, S::Idle, {E::Disconnecting, E::Disconnected}},
                    TStateCase{S::Connected, S::Connecting, S::Connected, {}},
                    TStateCase{S::Connected, S::Cancelling, S::Connected, {}}),
    [](const testing::TestParamInfo<TStateCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Device, SendsOnlyWhileConnectedAndThroughTheFilter) {
  TTestDevice device;
  TQLTelnetBinaryFilter telnet;
  device.SetFilter(&telnet);
  // Sending before connecting and sending an empty buffer both give -1. SendBuffer encodes through
  // the filter, doubling 0xFF, while SendRaw passes 0xFF through unchanged.
  EXPECT_EQ(device.SendBuffer("early"), -1);
  Reach(device, S::Connected);
  EXPECT_EQ(device.SendBuffer(""), -1);
  EXPECT_EQ(device.SendBuffer("a\xFF"), 0);
  EXPECT_EQ(device.SendRaw("b\xFF"), 0);
  EXPECT_EQ(device.TakeSent(), "a\xFF\xFF" "b\xFF");
  device.Disconnect();
  EXPECT_EQ(device.SendRaw("late"), -1);
}

// The pipeline: the filter's answer goes out at once, unencoded; the
// triggers see the decoded bytes; chunks the filter swallows whole are
// skipped; bytes received before the connection ended still arrive.
TEST(Device, ReceivePipelineDecodesAnswersAndTriggers) {
  TTestDevice device;
  TRecorder recorder;
  TQLTelnetBinaryFilter telnet;
  device.SetEvents(&recorder);
  device.SetFilter(&telnet);
  Reach(device, S::Connected);
  int handle = device.DataTriggers().Add("**EMSI_REQ");
  // The filter answers this command itself and yields no decoded bytes, so no chunk is queued for
  // Receive. In the third chunk the doubled 0xFF decodes to one 0xFF. The trigger that spans the
  // second and third chunks delivers only the bytes after the pattern.
  device.Received("\xFF\xFD\x18");
  device.Received("**EMSI_");
  device.Received("REQ\xFF\xFF!");
  // Chunks received before Disconnect are still returned by Receive; only after them does it
  // report Closed.
  device.Disconnect();
  std::string bytes;
  ASSERT_EQ(device.Receive(bytes, {}, std::nullopt), TQLChannel::TGet::Data);
  EXPECT_EQ(bytes, "**EMSI_");
  ASSERT_EQ(device.Receive(bytes, {}, std::nullopt), TQLChannel::TGet::Data);
  EXPECT_EQ(bytes, "REQ\xFF!");
  EXPECT_EQ(device.Receive(bytes, {}, std::nullopt), TQLChannel::TGet::Closed);
  EXPECT_EQ(recorder.Triggered, std::vector<std::string>{std::to_string(handle) + ":\xFF!"});
}

TEST(Device, ConnectingStartsWithEmptyChannelsAndAFreshFilter) {
  TTestDevice device;
  TQLTelnetBinaryFilter telnet;
  device.SetFilter(&telnet);
  Reach(device, S::Connected);
  device.Received("old");
  // This leaves the filter halfway through an escape. After reconnecting, \xFF\xFF decodes to a
  // single \xFF, which shows the filter was reset, and a Receive with an immediate deadline times
  // out, which shows "old" was discarded.
  device.DataReceived("\xFF");  // half a command
  device.Disconnect();
  Reach(device, S::Connected);
  std::string bytes;
  EXPECT_EQ(device.Receive(bytes, {}, std::chrono::steady_clock::now()), TQLChannel::TGet::TimedOut);
  EXPECT_EQ(device.DataReceived("\xFF\xFF"), "\xFF");
  EXPECT_EQ(device.Calls, (std::vector<std::string>{"DoConnect", "DoDisconnect", "DoConnect"}));
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The log: state changes, sent and received chunks with their dump, and
// never a marked secret.
TEST(DeviceLog, WritesStatesAndDumpsWithSecretsMasked) {
  TTempDir dir;
  TTestDevice device;
  device.Log().SetLogFile(dir.Path() / "Quorline.Log");
  device.Log().SetLogging(true);
  ASSERT_TRUE(device.Log().Logging());
  // The string is masked in the log while this TQLSecret object lives.
  TQLSecret secret("s3cret");
  Reach(device, S::Connected);
  device.SendRaw("PWD s3cret\r");
  device.DataReceived("hello");
  device.Log().SetLogging(false);
  std::string log = ReadAll(dir.Path() / "Quorline.Log");
  EXPECT_NE(log.find(" STAT Idle->Connecting\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" STAT Connecting->Connected\n"), std::string::npos);
  // The 11 bytes are "PWD ", six masked bytes dumped as 2A, and the CR as 0D, which the text
  // column prints as a full stop.
  EXPECT_NE(log.find(" SEND 11 Bytes\nDUMP 50 57 44 20 2A 2A 2A 2A 2A 2A 0D "), std::string::npos) << log;
  EXPECT_NE(log.find("PWD ******.\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" RECV 5 Bytes\nDUMP 68 65 6C 6C 6F "), std::string::npos);
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST(DeviceLog, DumpLinesShowSixteenBytesAndStopAt256) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i);
  // 300 bytes give 16 full lines covering 256 bytes, then a 17th line reporting the other 44. The
  // single byte A is padded with 48 spaces: 15 empty three-character hex cells plus the
  // three-space gap before the text column.
  std::string dump = DumpLines(bytes);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 17);
  std::string first = dump.substr(0, dump.find('\n'));
  EXPECT_EQ(first, "DUMP 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    ................");
  EXPECT_NE(dump.find("DUMP 20 21 22"), std::string::npos);
  EXPECT_NE(dump.find(" !\"#$%&'()*+,-./\n"), std::string::npos);
  EXPECT_TRUE(dump.ends_with("DUMP ... (44 more bytes)\n"));
  EXPECT_EQ(DumpLines("A"), "DUMP 41 " + std::string(48, ' ') + "A\n");
}

TEST(DeviceLog, AFileThatCannotBeOpenedLeavesLoggingOff) {
  TTempDir dir;
  TQLDeviceLog log;
  // The parent directory does not exist, so the file cannot be opened and SetLogging(true) leaves
  // Logging false.
  log.SetLogFile(dir.Path() / "missing" / "Quorline.Log");
  log.SetLogging(true);
  EXPECT_FALSE(log.Logging());
}

TEST(DebugTrace, WritesDatedLinesWithTheThreadAndMasksSecrets) {
  TTempDir dir;
  SetDebugLogFile(dir.Path() / "qldebug.txt");
  {
    TQLSecret secret("hunter2");
    DebugLog("EMSI password hunter2");
  }
  DebugLog("unmasked hunter2 now");
  SetDebugLogFile({});
  DebugLog("not written");
  std::string trace = ReadAll(dir.Path() / "qldebug.txt");
  EXPECT_NE(trace.find(" MAINTHRD EMSI password *******\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" MAINTHRD unmasked hunter2 now\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("not written"), std::string::npos);
  EXPECT_EQ(trace[2], '.');
  EXPECT_EQ(trace[14], '.') << "minutes and seconds are parted by a full stop";
}

}  // namespace
