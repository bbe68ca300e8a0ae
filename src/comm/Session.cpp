#include "comm/Session.h"

#include <chrono>

#include "core/ExceptionText.h"
#include "core/Log.h"

void TQLSession::Start() {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void TQLSession::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TQLSession::Run(std::stop_token stop) {
  try {
    Loop(stop);
    return;
  } catch (...) {
    failure_ = CurrentExceptionText();
  }
  LogError("Session broken: " + failure_);
  try {
    device_.Disconnect();
  } catch (...) {
    LogError("Session broken, hanging up failed: " + CurrentExceptionText());
  }
}

void TQLSession::Loop(std::stop_token stop) {
  // How long a full send queue is waited on before received bytes are
  // looked at again.
  constexpr auto RoomWait = std::chrono::milliseconds(5);
  core_.Start(SteadyClock().Now());
  // The core's output that the device could not take yet, through its
  // filter. While some waits, the core is not ticked (a streaming sender
  // makes no more), but received bytes are still taken and fed to it: two
  // sides that send at once would otherwise wait on each other for ever.
  std::string pending;
  while (!stop.stop_requested()) {
    const std::string output = core_.TakeOutput();
    if (!output.empty()) pending += device_.Encode(output);
    if (!pending.empty() && device_.TrySendRaw(pending) != TQLDevice::TSend::Full) pending.clear();
    const bool finished = core_.Finished();
    if (finished && pending.empty()) return;
    const std::optional<TQLTime> deadline = pending.empty() ? core_.Deadline() : std::nullopt;
    std::optional<TQLTime> wait = deadline;
    if (!pending.empty()) {
      device_.WaitForRoom(stop, SteadyClock().Now() + RoomWait);
      wait = SteadyClock().Now();
    }
    std::string bytes;
    TQLChannel::TGet got = device_.Receive(bytes, stop, wait);
    TQLTime now = SteadyClock().Now();
    if (got == TQLChannel::TGet::Closed) return finished ? void() : core_.Closed(now);
    if (finished) continue;
    if (got == TQLChannel::TGet::Data) core_.Receive(bytes, now);
    if (deadline && now >= *deadline) core_.Tick(now);
  }
}
