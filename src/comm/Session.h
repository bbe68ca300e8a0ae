#pragma once
// The protocol thread: the one loop of a session. It waits for received
// bytes, the core's deadline or a stop request, feeds the core, and sends
// what the core produced through the device, until the core is finished,
// the connection ends or Stop is called. Stopping wakes every wait of the
// thread, also a send held back by a full channel.
//
// Nothing escapes the thread: an exception from the core or from the
// owner's event handlers that the core calls ends the session as broken.
// The connection is then hung up and Failure() names the reason; the core
// is not called again.
#include <string>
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
  // After Wait: why an exception broke the session; empty when none did.
  const std::string& Failure() const { return failure_; }

private:
  void Run(std::stop_token stop);
  void Loop(std::stop_token stop);

  TQLDevice& device_;
  TQLProtocolCore& core_;
  std::string failure_;
  std::jthread thread_;
};
