#include <gtest/gtest.h>

#include <string>

#include "comm/Session.h"
#include "comm/TcpDevice.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/RecordingEvents.h"
#include "comm/support/TestServer.h"
#include "comm/support/ToyFileProtocol.h"

namespace {

using namespace std::chrono_literals;
using TRole = TToyFileProtocol::TRole;

// The protocol thread runs a core over a real connection: the peer here
// speaks the toy protocol's receiving side by hand.
TEST(Session, RunsACoreOverATcpConnectionToTheEnd) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TQLTCP device;
  device.SetRemote("127.0.0.1:" + std::to_string(server.Port()));
  device.Connect();
  int peer = server.Accept();
  ASSERT_GE(peer, 0);
  for (int i = 0; i < 500 && device.State() != TQLDeviceState::Connected; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(device.State(), TQLDeviceState::Connected);

  TQLMemoryFiles files;
  files.Put("/out/a.pkt", "packet bytes");
  TRecordingEvents owner;
  owner.ToSend = {"/out/a.pkt"};
  TToyFileProtocol sender(TRole::Sender, files, owner);
  TQLSession session(device, sender);
  session.Start();
  EXPECT_EQ(ReadBytes(peer, 6), "HELLO\n");
  WriteAll(peer, "READY\n");
  EXPECT_EQ(ReadBytes(peer, 14), "FILE a.pkt 12\n");
  WriteAll(peer, "GO a.pkt\n");
  EXPECT_EQ(ReadBytes(peer, 12), "packet bytes");
  WriteAll(peer, "GOT a.pkt\n");
  EXPECT_EQ(ReadBytes(peer, 4), "EOB\n");
  session.Wait();
  EXPECT_TRUE(sender.Finished());
  EXPECT_EQ(owner.Starting("FileSent"), std::vector<std::string>{"FileSent a.pkt 12"});
  device.Disconnect();
  EXPECT_EQ(ReadUntilClosed(peer), "");
  ::close(peer);
}

// A peer that neither talks nor hangs up does not hold the thread: the
// core's time-out ends it, and Stop ends it before that.
TEST(Session, StopAndTheConnectionsEndReleaseTheThread) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TQLTCP device;
  device.SetRemote("127.0.0.1:" + std::to_string(server.Port()));
  device.Connect();
  int peer = server.Accept();
  for (int i = 0; i < 500 && device.State() != TQLDeviceState::Connected; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(device.State(), TQLDeviceState::Connected);
  TQLMemoryFiles files;
  TRecordingEvents owner;
  TToyFileProtocol waiting(TRole::Receiver, files, owner);
  TQLSession session(device, waiting);
  session.Start();
  std::this_thread::sleep_for(50ms);
  auto started = std::chrono::steady_clock::now();
  session.Stop();
  session.Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(waiting.Finished());

  TToyFileProtocol closing(TRole::Receiver, files, owner);
  TQLSession second(device, closing);
  second.Start();
  ::close(peer);
  second.Wait();
  EXPECT_TRUE(closing.Finished());
  EXPECT_EQ(owner.Lines.back(), "ProtocolEnd");
  EXPECT_EQ(owner.Starting("Aborted").size(), 1u);
}

}  // namespace
