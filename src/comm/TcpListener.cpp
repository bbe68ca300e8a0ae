/*
 * Opens a non-blocking listening TCP socket on a numeric address and passes accepted connections
 * either to a TCP device or back to the caller. Listen resolves the address, binds and listens,
 * then reads back the bound port, so a requested port of 0 reports the port the kernel picked.
 * AcceptInto polls in slices until a connection arrives, the limit passes or a stop is requested,
 * and then uses Take. Take accepts one waiting connection and formats its peer address. Close
 * clears the socket, port and host, and Listen calls it first, so one object can listen again.
 */
#include "comm/TcpListener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {
// A burst of callers waits in the kernel's queue while sessions start.
constexpr int Backlog = 128;

// "HOST:PORT" of a peer, an IPv6 host in brackets; empty when unknown.
std::string PeerText(const sockaddr_storage& peer, socklen_t length) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  const std::string h = host;
  return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}
}  // namespace

bool TQLTcpListener::Listen(const std::string& address, int port) {
  // Any earlier socket is dropped first; every failure below leaves the listener closed, with Port
  // 0 and an empty Host.
  Close();
  if (port < 0 || port > 65535) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // Only the first address the resolver returns is bound, even when it returns several.
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  // Non-blocking: Take never waits, also when another took the connection
  // poll announced.
  fd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  const int on = 1;
  // An IPv6 listener takes IPv6 callers only: IPv4 ones get a listener of
  // their own, so a caller's address always reads the same.
  if (fd_ >= 0 && found->ai_family == AF_INET6) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  // SO_REUSEADDR lets a restarted listener bind its port again while old connections still linger;
  // a failure at any step closes the socket.
  if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd_, Backlog) != 0) {
    Close();
    return false;
  }
  host_ = address;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  // For port 0 the kernel picks a free port, and reading it back makes Port report that port (say
  // 40123) instead of 0.
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  return true;
}

bool TQLTcpListener::AcceptInto(TQLTCP& device, std::chrono::milliseconds limit, std::stop_token stop) {
  // Poll cannot watch the stop token, so waiting at most 100 ms at a time means a stop request is
  // seen within about that time.
  constexpr std::chrono::milliseconds Slice{100};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (fd_ >= 0 && !stop.stop_requested()) {
    // Rounding up lets a wait with 0.4 ms left still poll for 1 ms instead of ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min(left, Slice).count()));
    // A poll interrupted by a signal loops again, with the time left worked out anew.
    if (polled < 0 && errno != EINTR) return false;
    if (polled <= 0) continue;
    const std::optional<TAccepted> accepted = Take();
    // Take can find nothing when someone else accepted first; the socket is non-blocking, so that
    // fails at once and the wait goes on.
    if (!accepted) continue;
    if (!accepted->Peer.empty()) device.SetRemote(accepted->Peer);
    // The device owns the socket from here, and its Accept result is the result of the wait.
    return device.Accept(accepted->Socket);
  }
  return false;
}

std::optional<TQLTcpListener::TAccepted> TQLTcpListener::Take() {
  if (fd_ < 0) return std::nullopt;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // The accepted connection is made non-blocking and close-on-exec at creation, with no separate
  // call.
  const int connection = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (connection < 0) return std::nullopt;
  return TAccepted{connection, PeerText(peer, length)};
}

void TQLTcpListener::Close() {
  // Calling Close twice is harmless because fd_ is set to -1 after the first close.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  port_ = 0;
  host_.clear();
}
