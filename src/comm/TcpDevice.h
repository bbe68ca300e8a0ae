#pragma once
// The TCP device: a stream socket to a host name or an IPv4 or IPv6
// address with an optional port ("host", "host:port", "[v6]:port"). A
// connector thread resolves the name and tries every address it gives in
// turn with a non-blocking connect, all within the connect time-out; a
// reader thread fills the receive channel, a writer thread drains the send
// channel. Any real socket error ends the connection. A hang-up by the
// owner first sends what is queued, within the hang-up time limit; a
// hang-up by the remote drops it. Every wait of its threads ends when the
// connection ends or the device goes. An exception in one of its threads
// (the owner's event handlers run there) is logged and ends the connection
// as lost.
//
// With TLS set, the connection is TLS from its first byte: the connector
// thread (also for an accepted socket) runs the handshake within the
// connect time-out before the device reports Connected; a failed handshake
// ends in Idle with TlsFailure saying why. The remote's certificate is
// shown by TlsPeer, for the owner to judge.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/Device.h"
#include "comm/TlsLayer.h"
#include "comm/WakeFd.h"

class TQLTCP : public TQLDevice {
public:
  TQLTCP() = default;
  // Cancels or hangs up a running connection first.
  ~TQLTCP() override;

  std::string Remote() const override { return remote_; }
  // Nothing when `remote` equals the current host. Else the host and the
  // port after it; a port that is not a number gives DefaultPort.
  void SetRemote(std::string_view remote) override;
  // host:port, an IPv6 address in brackets.
  std::string Description() const override;

  // Ports outside 1 to 65535 are refused when connecting (InvalidRemote).
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  int DefaultPort() const { return defaultPort_; }
  void SetDefaultPort(int port) { defaultPort_ = port; }
  void SetConnectTimeout(std::chrono::milliseconds limit) { connectTimeout_ = limit; }
  // Takes a connected socket (one a listener accepted) as the connection:
  // the idle device passes through Connecting to Connected without
  // connecting anywhere. False, and the socket closed, when it is not idle.
  bool Accept(int fd);
  void SetHangupTimeout(std::chrono::milliseconds limit) { hangupTimeout_ = limit; }
  // Set while idle; null: plain TCP. A client context checks the
  // certificate against the host connected to.
  void SetTls(std::shared_ptr<const TTlsContext> context) { tlsContext_ = std::move(context); }
  // Of the last connection: what its handshake showed, or why it failed.
  TTlsPeer TlsPeer();
  std::string TlsFailure();
  // Why the last connect ended without a connection (None: it did not).
  enum class TConnectFailure { None, HostNotFound, Refused, TimedOut, Unreachable };
  TConnectFailure ConnectFailure();

protected:
  void DoConnect() override;
  void DoDisconnect() override;
  void ReleaseConnection() override;

private:
  void ConnectThread(uint64_t generation, const std::string& host, int port,
                     std::chrono::steady_clock::time_point deadline);
  // Starts the connector thread running `body`.
  template <class F>
  void StartConnector(uint64_t generation, F body);
  // The TLS handshake on the connected socket `fd` for `host`, then
  // Connected; Idle when it fails.
  void Secure(uint64_t generation, int fd, const std::string& host, std::chrono::steady_clock::time_point deadline);
  void ReadThread(std::stop_token stop, uint64_t generation, int fd, TTlsStream* tls);
  void WriteThread(std::stop_token stop, uint64_t generation, int fd, TTlsStream* tls);
  // Inside a catch block of the thread `thread`: logs the exception, ends
  // the socket `fd` (-1: none yet) and reports the connection
  // `generation` lost. Nothing escapes a thread of the device.
  void Broken(uint64_t generation, int fd, const char* thread);
  // The connection `generation` could not be made, for `why`.
  void Failed(uint64_t generation, TConnectFailure why, std::initializer_list<TQLDeviceEvent> events = {});
  // Under the lock: a state change for the connection `generation`, unless
  // the device has ended it meanwhile. Events are raised first.
  void Report(uint64_t generation, TQLDeviceState state, std::initializer_list<TQLDeviceEvent> events = {});
  // Takes `fd` as the connection's socket and starts its threads.
  void Connected(uint64_t generation, int fd, std::unique_ptr<TTlsStream> tls = nullptr);

  std::string remote_ = "localhost";
  int port_ = 23;
  int defaultPort_ = 23;
  std::chrono::milliseconds connectTimeout_{60000};
  std::chrono::milliseconds hangupTimeout_{10000};

  // Guarded by the state lock: which connection is current, its socket.
  uint64_t generation_ = 0;
  int socket_ = -1;
  int accepted_ = -1;  // handed in by Accept, taken by DoConnect
  bool remoteClosed_ = false;
  TWakeFd wake_;  // signalled when the connection ends
  std::shared_ptr<const TTlsContext> tlsContext_;
  std::shared_ptr<TTlsStream> tls_;  // the connection's, shared with its threads
  TTlsPeer tlsPeer_;
  std::string tlsFailure_;
  TConnectFailure connectFailure_ = TConnectFailure::None;

  std::mutex writerMutex_;
  std::condition_variable writerDone_;
  bool writing_ = false;

  std::jthread connector_, reader_, writer_;
};
