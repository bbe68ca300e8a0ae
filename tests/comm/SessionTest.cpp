#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "comm/Session.h"
#include "comm/TcpDevice.h"
#include "comm/TcpListener.h"
#include "core/AtomicFile.h"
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

// An owner whose handler for the next file to send fails as real owners
// can: out of memory, a directory that cannot be made, a disk error.
class TFailingOwner : public TRecordingEvents {
public:
  explicit TFailingOwner(std::function<void()> fail) : fail_(std::move(fail)) {}
  void TxFile(std::string& /*path*/, std::string& /*alias*/) override { fail_(); }

private:
  std::function<void()> fail_;
};

// An exception from the owner's handler on the protocol thread ends that
// session as broken, names the reason and hangs up; the program goes on
// and the next session on the device runs.
TEST_F(Session, AnOwnerThatThrowsBreaksTheSessionNotTheProgram) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    const char* reason;
  } cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "bad_alloc"},
      {"directory in the way",
       [] {
         throw std::filesystem::filesystem_error("cannot create directory", "/out/zone.03e",
                                                 std::make_error_code(std::errc::not_a_directory));
       },
       "/out/zone.03e"},
      {"disk error", [] { throw EIoError("create the busy flag", "/out/x.bsy", ENOSPC); }, "x.bsy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (device.State() != TQLDeviceState::Connected) {
      ::close(peer);
      peer = ConnectToServer(device, server);
      ASSERT_GE(peer, 0);
    }
    TFailingOwner failing(c.fail);
    TToyFileProtocol sender(TRole::Sender, files, failing);
    TQLSession session(device, sender);
    session.Start();
    EXPECT_EQ(ReadBytes(peer, 6), "HELLO\n");
    WriteAll(peer, "READY\n");
    session.Wait();
    EXPECT_NE(session.Failure().find(c.reason), std::string::npos) << session.Failure();
    EXPECT_EQ(ReadUntilClosed(peer), "") << "the broken session hangs up";
    EXPECT_TRUE(WaitForDeviceState(device, TQLDeviceState::Idle));
  }
  // The device serves the next connection.
  ::close(peer);
  peer = ConnectToServer(device, server);
  ASSERT_GE(peer, 0);
  files.Put("/out/a.pkt", "packet bytes");
  owner.ToSend = {"/out/a.pkt"};
  TToyFileProtocol sender(TRole::Sender, files, owner);
  TQLSession session(device, sender);
  session.Start();
  EXPECT_EQ(ReadBytes(peer, 6), "HELLO\n");
  WriteAll(peer, "READY\n");
  EXPECT_EQ(ReadBytes(peer, 14), "FILE a.pkt 12\n");
  session.Stop();
  session.Wait();
  EXPECT_EQ(session.Failure(), "");
}

// The owner's device events run on the device's threads and on the
// session's; one that throws ends the connection as lost (the session as
// broken), and nothing escapes those threads.
TEST_F(Session, ADeviceEventHandlerThatThrowsEndsTheConnection) {
  struct TThrowingEvents : TQLDeviceEvents {
    void DeviceEvent(TQLDeviceEvent event) override {
      if (event == TQLDeviceEvent::Disconnecting && onHangUp) throw std::runtime_error("hang-up handler failed");
    }
    void DataAvail(std::string_view) override {
      if (onData) throw std::runtime_error("handler failed");
    }
    std::atomic<bool> onHangUp = true, onData = false;
  } events;
  ::close(peer);
  device.Disconnect();
  ASSERT_TRUE(WaitForDeviceState(device, TQLDeviceState::Idle));
  device.SetEvents(&events);
  // The reader thread sees the remote hang up and raises the event.
  peer = ConnectToServer(device, server);
  ASSERT_GE(peer, 0);
  ::close(peer);
  EXPECT_TRUE(WaitForDeviceState(device, TQLDeviceState::Idle));

  events.onHangUp = false;
  events.onData = true;
  peer = ConnectToServer(device, server);
  ASSERT_GE(peer, 0);
  TToyFileProtocol receiver(TRole::Receiver, files, owner);
  TQLSession session(device, receiver);
  session.Start();
  WriteAll(peer, "HELLO\n");
  session.Wait();
  EXPECT_NE(session.Failure().find("handler failed"), std::string::npos) << session.Failure();
  EXPECT_EQ(ReadUntilClosed(peer), "");
  device.SetEvents(nullptr);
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
