#pragma once
// A listening TCP socket on a loopback address with a free port, and the
// plain socket calls a test needs to play the remote side. Every wait is
// limited, so a broken device fails a test instead of hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "comm/Device.h"

class TTestServer {
public:
  // `address` is "127.0.0.1" or "::1"; check Ok() (a machine may lack IPv6).
  explicit TTestServer(const std::string& address = "127.0.0.1", int backlog = 8) {
    bool v6 = address.find(':') != std::string::npos;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
      a->sin6_family = AF_INET6;
      ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&storage);
      a->sin_family = AF_INET;
      ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
      length = sizeof *a;
    }
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd_, backlog) != 0) {
      return;
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  }
  ~TTestServer() { Close(); }
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  bool Ok() const { return port_ != 0; }
  int Port() const { return port_; }
  // Stops listening; the port is then closed.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // One connection (waiting at most 10 s); −1 when none came.
  int Accept() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

private:
  int fd_ = -1;
  int port_ = 0;
};

// Up to `count` bytes, stopping early at the end of the stream or after
// 10 s without a byte.
inline std::string ReadBytes(int fd, size_t count) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) break;
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

inline std::string ReadUntilClosed(int fd) { return ReadBytes(fd, static_cast<size_t>(-1)); }

inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Connects `device` to `server`: the server's side of the connection once
// the device reports it connected, or −1 when that did not happen in 10 s.
inline int ConnectToServer(TQLDevice& device, TTestServer& server) {
  device.Connect();
  int peer = server.Accept();
  for (int i = 0; i < 1000 && device.State() != TQLDeviceState::Connected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (device.State() == TQLDeviceState::Connected) return peer;
  if (peer >= 0) ::close(peer);
  return -1;
}
