#pragma once
// The answering side of TCP: a socket listening on one local address that
// hands each connection it accepts to an idle TCP device, which then
// names the caller's address and port. The queue of waiting connections
// takes a burst of callers. Every wait is limited and ends early on a
// stop request. An owner that waits on several listeners at once polls
// their sockets (Socket) and takes each connection with Take.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "comm/TcpDevice.h"

class TQLTcpListener {
public:
  TQLTcpListener() = default;
  ~TQLTcpListener() { Close(); }
  TQLTcpListener(const TQLTcpListener&) = delete;
  TQLTcpListener& operator=(const TQLTcpListener&) = delete;

  // Listens on a numeric address ("127.0.0.1", "::") and a port (0: a free
  // one); false when that is not possible.
  bool Listen(const std::string& address, int port);
  // The port listened on; 0 when not listening.
  int Port() const { return port_; }
  // The address listened on, as given to Listen.
  const std::string& Host() const { return host_; }
  // Waits for one connection and makes it `device`'s; false when none came
  // within `limit`, on `stop`, or when the device is not idle.
  bool AcceptInto(TQLTCP& device, std::chrono::milliseconds limit, std::stop_token stop = {});
  // A connection waiting now, without waiting: its socket (the caller's to
  // close or hand to a device) and the peer's "HOST:PORT".
  struct TAccepted {
    int Socket = -1;
    std::string Peer;
  };
  std::optional<TAccepted> Take();
  // The listening socket, for poll; -1 when not listening.
  int Socket() const { return fd_; }
  void Close();

private:
  int fd_ = -1;
  int port_ = 0;
  std::string host_;
};
