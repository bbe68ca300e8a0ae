#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Crc32.h"
#include "comm/TcpDevice.h"
#include "comm/TelnetFilter.h"
#include "comm/support/TestServer.h"

namespace {

using namespace std::chrono_literals;
using S = TQLDeviceState;
using E = TQLDeviceEvent;
using TGet = TQLChannel::TGet;

// Records the device's events from whatever thread raises them and lets
// the test wait for one.
class TEventLog : public TQLDeviceEvents {
public:
  void DeviceEvent(E event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
  }
  bool WaitFor(E event, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
  }
  std::vector<E> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<E> events_;
};

struct TClient {
  TEventLog Log;  // outlives the device, which reports its hang-up
  TQLTCP Device;
  explicit TClient(const std::string& remote) {
    Device.SetEvents(&Log);
    Device.SetRemote(remote);
  }
  std::string Receive() {
    std::string bytes;
    return Device.Receive(bytes, {}, std::chrono::steady_clock::now() + 10s) == TGet::Data ? bytes : "<none>";
  }
};

std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }

struct TRemoteCase {
  std::string Before;
  std::string Set;
  std::string Host;
  int Port;
};

TEST(TcpDevice, SetRemoteSplitsHostAndPort) {
  for (const TRemoteCase& c : {TRemoteCase{"", "f1.example.net:24554", "f1.example.net", 24554},
                               TRemoteCase{"", "f1.example.net", "f1.example.net", 23},
                               TRemoteCase{"", "f1.example.net:binkp", "f1.example.net", 23},
                               TRemoteCase{"", "f1.example.net:", "f1.example.net", 23},
                               TRemoteCase{"", "[2001:db8::1]:60179", "2001:db8::1", 60179},
                               TRemoteCase{"", "[2001:db8::1]", "2001:db8::1", 23},
                               TRemoteCase{"", "2001:db8::1", "2001:db8::1", 23},
                               TRemoteCase{"", "host:70000", "host", 70000},
                               TRemoteCase{"", "host:99999999999999", "host", INT_MAX},
                               // The same text again changes nothing: a port set in between stays.
                               TRemoteCase{"host", "host", "host", 1234}}) {
    TQLTCP device;
    if (!c.Before.empty()) {
      device.SetRemote(c.Before);
      device.SetPort(1234);
    }
    device.SetRemote(c.Set);
    EXPECT_EQ(device.Remote(), c.Host) << c.Set;
    EXPECT_EQ(device.Port(), c.Port) << c.Set;
  }
  TQLTCP v6;
  v6.SetRemote("[::1]:24554");
  EXPECT_EQ(v6.Description(), "[::1]:24554");
}

// Connect, bytes both ways, and a hang-up by the owner that still sends
// what was queued before it.
TEST(TcpDevice, ConnectsExchangesBytesAndFlushesOnHangUp) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TClient client(Local(server.Port()));
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(client.Device.State(), S::Connected);
  EXPECT_EQ(client.Device.SendBuffer("hello"), 0);
  EXPECT_EQ(ReadBytes(peer, 5), "hello");
  WriteAll(peer, "world");
  EXPECT_EQ(client.Receive(), "world");

  std::string last(300000, 'z');
  client.Device.SendBuffer(last);
  client.Device.SendBuffer("M_EOB");
  client.Device.Disconnect();
  EXPECT_EQ(client.Device.State(), S::Idle);
  EXPECT_EQ(ReadUntilClosed(peer), last + "M_EOB");
  ::close(peer);
  EXPECT_EQ(client.Log.Events(), (std::vector<E>{E::Connecting, E::Connected, E::Disconnecting, E::Disconnected}));
}

// A peer that stops reading cannot hold a hang-up: what is still queued
// is given up after the hang-up limit, and a sender waiting on the full
// send channel is released.
TEST(TcpDevice, AHangUpGivesUpOnAPeerThatDoesNotReadAfterTheLimit) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TClient client(Local(server.Port()));
  client.Device.SetHangupTimeout(300ms);
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  std::atomic<int> sent = 0;
  auto sender = std::async(std::launch::async, [&] {
    std::string block(1 << 20, 'x');
    while (client.Device.SendBuffer(block) == 0) ++sent;
  });
  // The peer's and our socket buffers take some megabytes, the channel
  // three more; then the sender waits.
  for (int last = -1; last != sent; std::this_thread::sleep_for(300ms)) last = sent;
  ASSERT_EQ(sender.wait_for(0s), std::future_status::timeout) << "the sender was not held back";
  auto started = std::chrono::steady_clock::now();
  client.Device.Disconnect();
  EXPECT_EQ(sender.wait_for(5s), std::future_status::ready);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(client.Device.State(), S::Idle);
  ::close(peer);
}

// 64 MiB out and back through an echoing peer: every byte arrives once,
// in order, while the bounded channels hold the sender back.
TEST(TcpDevice, MovesSixtyFourMegabytesBothWays) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TClient client(Local(server.Port()));
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  constexpr size_t Total = size_t{64} << 20;
  std::string data(Total, '\0');
  uint32_t x = 12345;
  for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::jthread echo([peer] {
    char buffer[65536];
    for (ssize_t got; (got = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) {
      if (!WriteAll(peer, std::string_view(buffer, static_cast<size_t>(got)))) break;
    }
  });
  std::jthread sender([&] {
    for (size_t at = 0; at < Total; at += 40000) client.Device.SendBuffer(std::string_view(data).substr(at, 40000));
  });
  std::string received;
  received.reserve(Total);
  std::string bytes;
  while (received.size() < Total &&
         client.Device.Receive(bytes, {}, std::chrono::steady_clock::now() + 20s) == TGet::Data) {
    received += bytes;
  }
  sender.join();
  ASSERT_EQ(received.size(), Total);
  EXPECT_EQ(Crc32(received.data(), received.size()), Crc32(data.data(), data.size()));
  client.Device.Disconnect();
  echo.join();
  ::close(peer);
}

// The remote's last bytes before it hangs up still reach the session;
// then the connection ends and what was queued for sending is dropped.
TEST(TcpDevice, RemoteHangUpDeliversTheLastBytesAndEnds) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TClient client(Local(server.Port()));
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  WriteAll(peer, "M_GOT");
  ::close(peer);
  EXPECT_EQ(client.Receive(), "M_GOT");
  std::string bytes;
  EXPECT_EQ(client.Device.Receive(bytes, {}, std::chrono::steady_clock::now() + 10s), TGet::Closed);
  ASSERT_TRUE(client.Log.WaitFor(E::Disconnected));
  EXPECT_EQ(client.Device.State(), S::Idle);
  EXPECT_EQ(client.Device.SendBuffer("late"), -1);
  EXPECT_EQ(client.Log.Events(), (std::vector<E>{E::Connecting, E::Connected, E::Disconnecting, E::Disconnected}));
}

using F = TQLTCP::TConnectFailure;

struct TFailureCase {
  const char* What;
  std::string Remote;  // "closed": a port nobody listens on
  std::vector<E> Events;
  F Why;
};

TEST(TcpDevice, ConnectionsThatCannotBeMadeFailWithTheirReason) {
  TTestServer closed;
  ASSERT_TRUE(closed.Ok());
  int closedPort = closed.Port();
  closed.Close();
  for (const TFailureCase& c :
       {TFailureCase{"refused", Local(closedPort), {E::Connecting, E::ConnectFailed}, F::Refused},
        TFailureCase{"unknown host", "no-such-host.invalid:24554", {E::Connecting, E::InvalidRemote, E::ConnectFailed},
                     F::HostNotFound},
        TFailureCase{"port above 65535", "127.0.0.1:" + std::to_string(65536 + closedPort),
                     {E::Connecting, E::InvalidRemote, E::ConnectFailed}, F::None},
        TFailureCase{"port 0", "127.0.0.1:0", {E::Connecting, E::InvalidRemote, E::ConnectFailed}, F::None}}) {
    TClient client(c.Remote);
    client.Device.Connect();
    ASSERT_TRUE(client.Log.WaitFor(E::ConnectFailed)) << c.What;
    EXPECT_EQ(client.Log.Events(), c.Events) << c.What;
    EXPECT_EQ(client.Device.State(), S::Idle) << c.What;
    EXPECT_EQ(client.Device.ConnectFailure(), c.Why) << c.What;
  }
  // The next connect starts without the last one's reason.
  TTestServer open;
  ASSERT_TRUE(open.Ok());
  TClient client(Local(closedPort));
  client.Device.Connect();
  ASSERT_TRUE(client.Log.WaitFor(E::ConnectFailed));
  client.Device.SetRemote(Local(open.Port()));
  client.Device.Connect();
  ASSERT_TRUE(client.Log.WaitFor(E::Connected));
  EXPECT_EQ(client.Device.ConnectFailure(), F::None);
}

// A listener whose queue is full never completes a handshake: the connect
// time-out ends the attempt, and a device destroyed while it waits does
// not wait for it.
TEST(TcpDevice, AHangingConnectEndsByTimeOutOrCancel) {
  TTestServer server("127.0.0.1", 0);
  ASSERT_TRUE(server.Ok());
  TClient filler(Local(server.Port()));
  filler.Device.Connect();
  ASSERT_TRUE(filler.Log.WaitFor(E::Connected));

  TClient client(Local(server.Port()));
  client.Device.SetConnectTimeout(300ms);
  auto started = std::chrono::steady_clock::now();
  client.Device.Connect();
  ASSERT_TRUE(client.Log.WaitFor(E::ConnectFailed));
  if (client.Log.Events() != std::vector<E>{E::Connecting, E::ConnectFailed}) GTEST_SKIP() << "the listener accepted";
  EXPECT_GE(std::chrono::steady_clock::now() - started, 290ms);
  EXPECT_EQ(client.Device.ConnectFailure(), TQLTCP::TConnectFailure::TimedOut);

  TEventLog events;
  started = std::chrono::steady_clock::now();
  {
    TQLTCP cancelled;
    cancelled.SetEvents(&events);
    cancelled.SetRemote(Local(server.Port()));
    cancelled.Connect();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(events.Events(), (std::vector<E>{E::Connecting, E::Cancelling, E::Cancelled}));
}

TEST(TcpDevice, ConnectsOverIpv6Loopback) {
  TTestServer server("::1");
  if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
  TClient client("[::1]:" + std::to_string(server.Port()));
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  WriteAll(peer, "v6");
  EXPECT_EQ(client.Receive(), "v6");
  ::close(peer);
}

// A telnet server that negotiates: its options are answered, its data
// comes out 8-bit clean, and our 0xFF goes out doubled.
TEST(TcpDevice, TelnetFilterAgainstANegotiatingPeer) {
  TTestServer server;
  ASSERT_TRUE(server.Ok());
  TQLTelnetBinaryFilter telnet;  // outlives the device
  TClient client(Local(server.Port()));
  client.Device.SetFilter(&telnet);
  int peer = ConnectToServer(client.Device, server);
  ASSERT_GE(peer, 0);
  WriteAll(peer, "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x18\xFF\xFA\x18\x01\xFF\xF0login:\xFF\xFF");
  EXPECT_EQ(client.Receive(), "login:\xFF");
  EXPECT_EQ(ReadBytes(peer, 9), "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFC\x18");
  client.Device.SendBuffer("\xFF" "EMSI");
  EXPECT_EQ(ReadBytes(peer, 6), "\xFF\xFF" "EMSI");
  ::close(peer);
}

}  // namespace
