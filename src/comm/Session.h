#pragma once
// The protocol thread: the one loop of a session. It waits for received
// bytes, the core's deadline or a stop request, feeds the core, and sends
// what the core produced through the device, until the core is finished,
// the connection ends or Stop is called. Stopping wakes every wait of the
// thread, also a send held back by a full channel.
#include <thread>

#include "comm/Device.h"
#include "comm/Protocol.h"

class TQLSession {
public:
  TQLSession(TQLDevice& device, TQLProtocolCore& core) : device_(device), core_(core) {}
  // Stops the thread and waits for it.
  ~TQLSession() = default;

  // Starts the thread; the device should be connected.
  void Start();
  void Stop() { thread_.request_stop(); }
  // Waits until the thread has ended.
  void Wait();

private:
  void Run(std::stop_token stop);

  TQLDevice& device_;
  TQLProtocolCore& core_;
  std::jthread thread_;
};
