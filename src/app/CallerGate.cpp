#include "app/CallerGate.h"

#include <algorithm>

std::optional<std::chrono::seconds> TCallerGate::Barred(const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto found = addresses_.find(address);
  const TClock::time_point now = TClock::now();
  if (found == addresses_.end() || found->second.Until <= now) return std::nullopt;
  return std::chrono::ceil<std::chrono::seconds>(found->second.Until - now);
}

bool TCallerGate::Free(const TAddress& entry) const {
  return sessions_ < maxSessions_ && entry.Sessions < maxPerAddress_;
}

bool TCallerGate::Enter(const std::string& address, std::chrono::milliseconds grace) {
  std::unique_lock lock(mutex_);
  TAddress* entry = nullptr;  // found again at each look: another may have forgotten it
  if (!left_.wait_for(lock, grace, [&] {
        entry = &EntryOf(address, TClock::now());
        return Free(*entry);
      })) {
    Tidy(address);
    return false;
  }
  ++sessions_;
  ++entry->Sessions;
  entry->Wait = std::chrono::seconds(0);
  entry->Until = {};
  return true;
}

void TCallerGate::Leave(const std::string& address) {
  {
    std::lock_guard lock(mutex_);
    --sessions_;
    --addresses_[address].Sessions;
    Tidy(address);
  }
  left_.notify_all();
}

void TCallerGate::LoginRefused(const std::string& address) {
  std::lock_guard lock(mutex_);
  TAddress& entry = EntryOf(address, TClock::now());
  entry.Wait = std::clamp(entry.Wait * 2, std::chrono::seconds(FirstWait), std::chrono::seconds(LongestWait));
  entry.Until = TClock::now() + entry.Wait;
}

TCallerGate::TAddress& TCallerGate::EntryOf(const std::string& address, TClock::time_point now) {
  if (addresses_.size() >= MaxRemembered && !addresses_.contains(address)) Forget(now);
  return addresses_[address];
}

// An address without a session or a bar is not kept.
void TCallerGate::Tidy(const std::string& address) {
  const auto found = addresses_.find(address);
  if (found != addresses_.end() && found->second.Sessions == 0 && found->second.Wait.count() == 0)
    addresses_.erase(found);
}

// Addresses without a session whose bar is over are forgotten; when that
// is not enough, also barred ones (the oldest bars first).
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
