// EMSI over telnet between our two sides on a real loopback connection:
// both devices run the telnet filter, so the options are negotiated and
// every 0xFF of the files is doubled on the wire and arrives single; one
// in a name or password travels escaped in the EMSI_DAT and arrives whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "FileText.h"
#include "TempDir.h"
#include "comm/TelnetFilter.h"
#include "comm/support/BinkPNode.h"
#include "comm/support/BinkPScript.h"
#include "comm/support/EmsiRecording.h"

namespace fs = std::filesystem;

namespace {

// One side: its core on a TCP device with the telnet filter.
struct TTelnetSide {
  TQLDiskFiles Files;
  TEmsiRecording Owner;
  TQLEmsi Core;
  TQLTelnetBinaryFilter Filter;
  TQLTCP Device;

  TTelnetSide(TQLEmsiRole role, const std::string& address, const fs::path& inbound) : Core(role, Files, Owner) {
    fs::create_directories(inbound);
    TEmsiData own;
    own.Addresses = {address};
    own.SystemName = "System \xff";
    Core.SetOwnData(own);
    Core.SetDestinationPath(inbound.string() + "/");
    TQLEmsiOptions options;
    options.Hydra = false;
    Core.SetOptions(options);
    Device.SetFilter(&Filter);
  }
};

TEST(EmsiTelnet, FilesFullOfTelnetCommandBytesCrossBothWays) {
  TTempDir dir;
  std::string up(100'000, '\xff'), down;
  for (int i = 0; i < 200'000; ++i) down += static_cast<char>(i % 256);
  WriteFileText(dir.Path() / "up.bin", up);
  WriteFileText(dir.Path() / "down.bin", down);

  TTelnetSide point(TQLEmsiRole::Caller, "2:5020/1042.7", dir.Path() / "point");
  TTelnetSide hub(TQLEmsiRole::Answerer, "2:5020/1042", dir.Path() / "hub");
  point.Core.SetCalled("2:5020/1042", "pw\xff");
  TPasswordList passwords;
  passwords.Passwords = {{"2:5020/1042.7", "pw\xff"}};
  hub.Core.SetPasswords(&passwords);
  point.Owner.ToSend = {(dir.Path() / "up.bin").string()};
  hub.Owner.ToSend = {(dir.Path() / "down.bin").string()};

  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  std::thread caller([&] {
    point.Device.SetRemote("127.0.0.1:" + std::to_string(listener.Port()));
    point.Device.Connect();
    if (WaitForDeviceState(point.Device, TQLDeviceState::Connected)) RunSession(point.Device, point.Core);
  });
  const bool answered = listener.AcceptInto(hub.Device, std::chrono::seconds(20));
  if (answered) RunSession(hub.Device, hub.Core);
  caller.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(point.Core.End(), TQLEmsiEnd::Completed) << point.Core.EndText();
  EXPECT_EQ(hub.Core.End(), TQLEmsiEnd::Completed) << hub.Core.EndText();
  EXPECT_TRUE(hub.Core.Secure());
  EXPECT_EQ(point.Owner.Remote.at(0).SystemName, "System \xff");
  EXPECT_TRUE(ReadFileText(dir.Path() / "hub" / "up.bin") == up);
  EXPECT_TRUE(ReadFileText(dir.Path() / "point" / "down.bin") == down);
}

}  // namespace
