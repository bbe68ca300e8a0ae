#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "comm/Session.h"
#include "comm/TcpDevice.h"
#include "comm/TcpListener.h"
#include "comm/support/BinkPNode.h"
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

// A core that streams `total` bytes as fast as the line takes them and
// takes all the remote streams: both ends of a connection sending at once.
class TFlood : public TQLProtocolCore {
public:
  explicit TFlood(size_t total) : total_(total) {}
  void Start(TQLTime /*now*/) override {}
  void Receive(std::string_view bytes, TQLTime /*now*/) override { received_ += bytes.size(); }
  void Tick(TQLTime /*now*/) override {
    const size_t n = std::min<size_t>(64 * 1024, total_ - sent_);
    output_.append(n, 'x');
    sent_ += n;
  }
  void Closed(TQLTime /*now*/) override { closed_ = true; }
  // While there is more to send: at once (a time long past).
  std::optional<TQLTime> Deadline() const override {
    return sent_ < total_ ? std::optional<TQLTime>(TQLTime{}) : std::nullopt;
  }
  std::string TakeOutput() override { return std::exchange(output_, std::string()); }
  bool Finished() const override { return closed_ || (sent_ == total_ && received_ == total_); }
  size_t Received() const { return received_; }

private:
  size_t total_, sent_ = 0, received_ = 0;
  bool closed_ = false;
  std::string output_;
};

// Far more than the sockets and channels of both ends hold: a session
// thread that waits for room to send and stops reading meanwhile meets
// the remote doing the same, and neither moves again.
TEST(SessionFlood, TwoEndsSendingAtOnceDoNotWaitOnEachOther) {
  constexpr size_t Total = 48u << 20;
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TQLTCP callerDevice, answererDevice;
  std::jthread accepting([&] { listener.AcceptInto(answererDevice, 10s); });
  callerDevice.SetRemote("127.0.0.1:" + std::to_string(listener.Port()));
  callerDevice.Connect();
  ASSERT_TRUE(WaitForDeviceState(callerDevice, TQLDeviceState::Connected));
  accepting.join();
  ASSERT_TRUE(WaitForDeviceState(answererDevice, TQLDeviceState::Connected));
  TFlood caller(Total), answerer(Total);
  TQLSession a(callerDevice, caller), b(answererDevice, answerer);
  a.Start();
  b.Start();
  {
    // Ends both sessions should they hold each other up.
    std::jthread watchdog([&](std::stop_token done) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      wake.wait_for(lock, done, 60s, [] { return false; });
      if (done.stop_requested()) return;
      a.Stop();
      b.Stop();
    });
    a.Wait();
    b.Wait();
  }
  EXPECT_EQ(caller.Received(), Total);
  EXPECT_EQ(answerer.Received(), Total);
  callerDevice.Disconnect();
  answererDevice.Disconnect();
  WaitForDeviceState(callerDevice, TQLDeviceState::Idle);
  WaitForDeviceState(answererDevice, TQLDeviceState::Idle);
}

}  // namespace
