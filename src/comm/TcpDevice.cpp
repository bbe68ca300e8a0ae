#include "comm/TcpDevice.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <memory>
#include <utility>

#include "core/ExceptionText.h"
#include "core/Log.h"

namespace {

using S = TQLDeviceState;
using TClock = std::chrono::steady_clock;

bool Retry(ssize_t result) {
  return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Waits until `fd` is ready for `events`; false when `wake` was signalled
// first, the deadline passed or poll failed.
bool WaitReady(int fd, short events, int wake, std::optional<TClock::time_point> deadline) {
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  for (;;) {
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TClock::now()).count();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && fds[1].revents == 0;
  }
}

// 0 when connected, else the error: ETIMEDOUT when the deadline passed
// (or the wait was woken).
int ConnectWithin(int fd, const addrinfo& address, int wake, TClock::time_point deadline) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  if (!WaitReady(fd, POLLOUT, wake, deadline)) return ETIMEDOUT;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

bool SendAll(int fd, TTlsStream* tls, std::string_view bytes, int wake) {
  while (!bytes.empty()) {
    if (!WaitReady(fd, POLLOUT, wake, std::nullopt)) return false;
    ssize_t sent = tls ? tls->Send(bytes) : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (Retry(sent)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace

TQLTCP::~TQLTCP() {
  {
    std::lock_guard lock(StateLock());
    if (State() == S::Connecting) ChangeState(S::Cancelling);
    if (State() == S::Connected) ChangeState(S::Disconnecting);
  }
  ReleaseConnection();
}

void TQLTCP::SetRemote(std::string_view remote) {
  if (remote == remote_) return;
  std::string_view host = remote;
  std::optional<std::string_view> port;
  size_t colon = remote.find(':');
  if (remote.starts_with('[') && remote.find(']') != std::string_view::npos) {
    size_t close = remote.find(']');
    host = remote.substr(1, close - 1);
    if (remote.substr(close + 1).starts_with(':')) port = remote.substr(close + 2);
  } else if (colon != std::string_view::npos && remote.find(':', colon + 1) == std::string_view::npos) {
    host = remote.substr(0, colon);
    port = remote.substr(colon + 1);
  }
  remote_ = std::string(host);
  port_ = defaultPort_;
  if (!port || port->empty()) return;
  long long value = 0;
  auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
  if (end != port->data() + port->size()) return;
  port_ = error == std::errc::result_out_of_range || value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string TQLTCP::Description() const {
  std::string host = remote_.find(':') != std::string::npos ? "[" + remote_ + "]" : remote_;
  return host + ":" + std::to_string(port_);
}

bool TQLTCP::Accept(int fd) {
  {
    std::lock_guard lock(StateLock());
    if (State() != S::Idle) {
      ::close(fd);
      return false;
    }
    accepted_ = fd;
  }
  Connect();
  return true;
}

TTlsPeer TQLTCP::TlsPeer() {
  std::lock_guard lock(StateLock());
  return tlsPeer_;
}

std::string TQLTCP::TlsFailure() {
  std::lock_guard lock(StateLock());
  return tlsFailure_;
}

TQLTCP::TConnectFailure TQLTCP::ConnectFailure() {
  std::lock_guard lock(StateLock());
  return connectFailure_;
}

template <class F>
void TQLTCP::StartConnector(uint64_t generation, F body) {
  connector_ = std::jthread([this, generation, body] {
    try {
      body();
    } catch (...) {
      Broken(generation, -1, "connector");
    }
  });
}

void TQLTCP::DoConnect() {
  ++generation_;
  remoteClosed_ = false;
  wake_.Reset();
  tlsPeer_ = {};
  tlsFailure_.clear();
  connectFailure_ = TConnectFailure::None;
  const auto deadline = TClock::now() + connectTimeout_;
  if (accepted_ >= 0) {
    const int fd = std::exchange(accepted_, -1);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!tlsContext_) return Connected(generation_, fd);
    return StartConnector(generation_, [this, generation = generation_, fd, deadline] {
      Secure(generation, fd, {}, deadline);
    });
  }
  StartConnector(generation_, [this, generation = generation_, host = remote_, port = port_, deadline] {
    ConnectThread(generation, host, port, deadline);
  });
}

void TQLTCP::Secure(uint64_t generation, int fd, const std::string& host, TClock::time_point deadline) {
  std::unique_ptr<TTlsStream> tls;
  try {
    tls = std::make_unique<TTlsStream>(*tlsContext_, fd, host);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (tls->Handshake(wake_.Fd(), deadline)) return Connected(generation, fd, std::move(tls));
  {
    std::lock_guard lock(StateLock());
    if (generation == generation_) tlsFailure_ = tls->Failure();
  }
  tls.reset();
  ::close(fd);
  Report(generation, S::Idle);
}

void TQLTCP::ConnectThread(uint64_t generation, const std::string& host, int port,
                           std::chrono::steady_clock::time_point deadline) {
  if (port < 1 || port > 65535) return Failed(generation, TConnectFailure::None, {TQLDeviceEvent::InvalidRemote});
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    return Failed(generation, TConnectFailure::HostNotFound, {TQLDeviceEvent::InvalidRemote});
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  bool madeSocket = false;
  // The reason of the last address tried; passing the deadline is timing out.
  TConnectFailure why = TConnectFailure::TimedOut;
  for (const addrinfo* address = found; address && TClock::now() < deadline; address = address->ai_next) {
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    madeSocket = true;
    const int error = ConnectWithin(fd, *address, wake_.Fd(), deadline);
    if (error == 0) return tlsContext_ ? Secure(generation, fd, host, deadline) : Connected(generation, fd);
    ::close(fd);
    why = error == ECONNREFUSED ? TConnectFailure::Refused
          : error == ETIMEDOUT  ? TConnectFailure::TimedOut
                                : TConnectFailure::Unreachable;
  }
  if (madeSocket) return Failed(generation, why);
  Report(generation, S::Idle, {TQLDeviceEvent::DeviceUnavailable});
}

void TQLTCP::Failed(uint64_t generation, TConnectFailure why, std::initializer_list<TQLDeviceEvent> events) {
  {
    std::lock_guard lock(StateLock());
    if (generation == generation_) connectFailure_ = why;
  }
  Report(generation, S::Idle, events);
}

void TQLTCP::Report(uint64_t generation, TQLDeviceState state, std::initializer_list<TQLDeviceEvent> events) {
  std::lock_guard lock(StateLock());
  if (generation != generation_) return;
  for (TQLDeviceEvent event : events) Raise(event);
  ChangeState(state);
}

void TQLTCP::Connected(uint64_t generation, int fd, std::unique_ptr<TTlsStream> tls) {
  std::lock_guard lock(StateLock());
  if (generation != generation_) {
    tls.reset();
    ::close(fd);
    return;
  }
  socket_ = fd;
  tls_ = std::move(tls);
  if (tls_) tlsPeer_ = tls_->Peer();
  {
    std::lock_guard writing(writerMutex_);
    writing_ = true;
  }
  reader_ = std::jthread([this, generation, fd, tls = tls_](std::stop_token stop) {
    try {
      ReadThread(stop, generation, fd, tls.get());
    } catch (...) {
      Broken(generation, fd, "reader");
    }
  });
  writer_ = std::jthread(
      [this, generation, fd, tls = tls_](std::stop_token stop) { WriteThread(stop, generation, fd, tls.get()); });
  ChangeState(S::Connected);
}

void TQLTCP::ReadThread(std::stop_token stop, uint64_t generation, int fd, TTlsStream* tls) {
  char buffer[65536];
  ssize_t got = 0;
  for (;;) {
    if (!(tls && tls->Pending()) && !WaitReady(fd, POLLIN, wake_.Fd(), std::nullopt)) return;
    got = tls ? tls->Receive(buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
    if (Retry(got)) continue;
    if (got <= 0) break;
    if (!rxChannel_.Put(std::string_view(buffer, static_cast<size_t>(got)), stop)) return;
  }
  std::lock_guard lock(StateLock());
  if (generation != generation_) return;
  remoteClosed_ = true;
  if (got < 0) Raise(TQLDeviceEvent::ConnectionLost);
  ChangeState(S::Idle);
}

void TQLTCP::WriteThread(std::stop_token stop, uint64_t generation, int fd, TTlsStream* tls) {
  try {
    std::string chunk;
    while (txChannel_.Get(chunk, stop) == TQLChannel::TGet::Data) {
      if (SendAll(fd, tls, chunk, wake_.Fd())) continue;
      ::shutdown(fd, SHUT_RDWR);  // the reader sees the end and reports it
      break;
    }
  } catch (...) {
    Broken(generation, fd, "writer");
  }
  {
    std::lock_guard lock(writerMutex_);
    writing_ = false;
  }
  writerDone_.notify_all();
}

void TQLTCP::Broken(uint64_t generation, int fd, const char* thread) {
  LogError(std::string("TCP device: the ") + thread + " thread failed: " + CurrentExceptionText());
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  try {
    Report(generation, S::Idle, {TQLDeviceEvent::ConnectionLost});
  } catch (...) {
    LogError("TCP device: reporting the lost connection failed: " + CurrentExceptionText());
  }
}

void TQLTCP::DoDisconnect() {
  ++generation_;
  if (State() == S::Cancelling || remoteClosed_) txChannel_.Clear();
  {
    std::unique_lock lock(writerMutex_);
    writerDone_.wait_for(lock, hangupTimeout_, [this] { return !writing_; });
  }
  if (tls_ && !remoteClosed_ && State() != S::Cancelling) tls_->Close();
  wake_.Signal();
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  ChangeState(S::Idle);
}

void TQLTCP::ReleaseConnection() {
  wake_.Signal();
  connector_ = {};
  reader_ = {};
  writer_ = {};
  tls_.reset();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}
