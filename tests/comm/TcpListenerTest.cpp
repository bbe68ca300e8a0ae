#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "comm/TcpListener.h"
#include "comm/support/TestServer.h"

namespace {

using namespace std::chrono_literals;

int ConnectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(TcpListener, AnAcceptedConnectionBecomesTheDevicesAndCarriesBytesBothWays) {
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  ASSERT_GT(listener.Port(), 0);
  const int peer = ConnectTo(listener.Port());
  ASSERT_GE(peer, 0);
  TQLTCP device;
  ASSERT_TRUE(listener.AcceptInto(device, 5s));
  EXPECT_EQ(device.State(), TQLDeviceState::Connected);
  ASSERT_EQ(device.SendBuffer("to the caller"), 0);
  EXPECT_EQ(ReadBytes(peer, 13), "to the caller");
  ASSERT_TRUE(WriteAll(peer, "to us"));
  std::string bytes;
  EXPECT_EQ(device.Receive(bytes, {}, std::chrono::steady_clock::now() + 5s), TQLChannel::TGet::Data);
  EXPECT_EQ(bytes, "to us");
  ::close(peer);
  std::string rest;
  EXPECT_EQ(device.Receive(rest, {}, std::chrono::steady_clock::now() + 5s), TQLChannel::TGet::Closed);
}

TEST(TcpListener, NoConnectionABusyDeviceOrABadAddressGiveFalse) {
  TQLTcpListener listener;
  EXPECT_FALSE(listener.Listen("not-an-address", 0));
  EXPECT_FALSE(listener.Listen("127.0.0.1", 70000));
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TQLTCP device;
  EXPECT_FALSE(listener.AcceptInto(device, 50ms));
  const int first = ConnectTo(listener.Port());
  ASSERT_TRUE(listener.AcceptInto(device, 5s));
  const int second = ConnectTo(listener.Port());
  EXPECT_FALSE(listener.AcceptInto(device, 5s)) << "the device already has a connection";
  EXPECT_EQ(ReadUntilClosed(second), "") << "the refused connection is closed";
  ::close(first);
  ::close(second);
}

}  // namespace
