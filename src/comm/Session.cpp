#include "comm/Session.h"

void TQLSession::Start() {
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void TQLSession::Wait() {
  if (thread_.joinable()) thread_.join();
}

void TQLSession::Run(std::stop_token stop) {
  core_.Start(SteadyClock().Now());
  while (!stop.stop_requested()) {
    std::string output = core_.TakeOutput();
    if (!output.empty()) device_.SendBuffer(output, stop);
    if (core_.Finished()) return;
    std::optional<TQLTime> deadline = core_.Deadline();
    std::string bytes;
    TQLChannel::TGet got = device_.Receive(bytes, stop, deadline);
    TQLTime now = SteadyClock().Now();
    if (got == TQLChannel::TGet::Data) core_.Receive(bytes, now);
    if (got == TQLChannel::TGet::Closed) return core_.Closed(now);
    if (deadline && now >= *deadline) core_.Tick(now);
  }
}
