#include "app/CallerGate.h"

#include <algorithm>

std::optional<TCallerGate::TClock::time_point> TCallerGate::Enter(const std::string& address) {
  std::lock_guard lock(mutex_);
  const TClock::time_point now = TClock::now();
  if (addresses_.size() >= MaxRemembered) Forget(now);
  TAddress& entry = addresses_[address];
  if (sessions_ >= maxSessions_ || entry.Sessions >= maxPerAddress_) {
    if (entry.Sessions == 0 && entry.Wait.count() == 0) addresses_.erase(address);
    return std::nullopt;
  }
  ++sessions_;
  ++entry.Sessions;
  return std::max(now, entry.Until);
}

void TCallerGate::Leave(const std::string& address, bool refused) {
  std::lock_guard lock(mutex_);
  --sessions_;
  TAddress& entry = addresses_[address];
  --entry.Sessions;
  if (refused) {
    entry.Wait = std::clamp(entry.Wait * 2, std::chrono::seconds(FirstWait), std::chrono::seconds(LongestWait));
    entry.Until = TClock::now() + entry.Wait;
  } else {
    entry.Wait = std::chrono::seconds(0);
    entry.Until = {};
  }
  if (entry.Sessions == 0 && entry.Wait.count() == 0) addresses_.erase(address);
}

// Addresses without a session whose wait is over are forgotten; when
// that is not enough, also those waiting (the oldest waits first).
void TCallerGate::Forget(TClock::time_point now) {
  std::erase_if(addresses_, [&](const auto& entry) { return entry.second.Sessions == 0 && entry.second.Until <= now; });
  while (addresses_.size() >= MaxRemembered) {
    auto oldest = addresses_.end();
    for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
      if (it->second.Sessions == 0 && (oldest == addresses_.end() || it->second.Until < oldest->second.Until)) oldest = it;
    }
    if (oldest == addresses_.end()) return;
    addresses_.erase(oldest);
  }
}
