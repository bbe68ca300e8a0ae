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

// A TCP device connected to a peer that the test plays by hand.
class Session : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ok());
    device.SetRemote("127.0.0.1:" + std::to_string(server.Port()));
    peer = ConnectToServer(device, server);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override { ::close(peer); }

  TTestServer server;
  TQLTCP device;
  int peer = -1;
  TQLMemoryFiles files;
  TRecordingEvents owner;
};

// The protocol thread runs a core over a real connection: the peer
// speaks the toy protocol's receiving side.
TEST_F(Session, RunsACoreOverATcpConnectionToTheEnd) {
  files.Put("/out/a.pkt", "packet bytes");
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
}

// A silent peer does not hold the thread: Stop ends it while it waits,
// and so does the remote hanging up.
TEST_F(Session, StopAndTheConnectionsEndReleaseTheThread) {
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
  ::shutdown(peer, SHUT_RDWR);
  second.Wait();
  EXPECT_TRUE(closing.Finished());
  EXPECT_EQ(owner.Lines.back(), "ProtocolEnd");
  EXPECT_EQ(owner.Starting("Aborted").size(), 1u);
}

}  // namespace
