#pragma once
// One end of a BinkP session over a real loopback socket, for the interop
// tests and the benchmark: a core on a TCP device, run by a session thread
// until the session ends, then hung up.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "comm/BinkP.h"
#include "comm/Session.h"
#include "comm/TcpDevice.h"
#include "comm/TcpListener.h"

// Waits up to 10 s for `device` to reach `state`.
inline bool WaitForDeviceState(TQLDevice& device, TQLDeviceState state) {
  for (int i = 0; i < 10000 && device.State() != state; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return device.State() == state;
}

// Runs `core` on the connected `device` until the session ends, then
// hangs up and waits for the device to be idle.
inline void RunSession(TQLTCP& device, TQLProtocolCore& core) {
  TQLSession session(device, core);
  session.Start();
  session.Wait();
  device.Disconnect();
  WaitForDeviceState(device, TQLDeviceState::Idle);
}

struct TBinkPNode {
  TQLDiskFiles Files;
  TQLBinkP Core;
  TQLTCP Device;

  // `owner` must outlive the node; received files go into `inbound`,
  // which is made when missing.
  TBinkPNode(TQLBinkPRole role, TQLBinkPEvents& owner, const std::string& inbound, const std::string& address)
      : Core(role, Files, owner) {
    std::filesystem::create_directories(inbound);
    Core.SetIdentity({"Harbinet Test", "Test Sysop", "Loopback", "Harbinet/test", {address + "@fidonet"}});
    Core.SetDestinationPath(inbound);
  }
  void Run() { RunSession(Device, Core); }
  // A session calling 127.0.0.1:`port`; false when no connection was made.
  bool Call(uint16_t port) {
    Device.SetRemote("127.0.0.1:" + std::to_string(port));
    Device.Connect();
    if (!WaitForDeviceState(Device, TQLDeviceState::Connected)) return false;
    Run();
    return true;
  }
  // A session with the next caller of `listener`; false when none came.
  bool Answer(TQLTcpListener& listener) {
    if (!listener.AcceptInto(Device, std::chrono::seconds(60))) return false;
    Run();
    return true;
  }
};
