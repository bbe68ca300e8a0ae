#pragma once
// Who of the callers the answering side serves now: at most a number of
// sessions at once and a smaller number from one IP address; a caller
// beyond either is turned away at once. An address whose session was
// refused (a wrong or missing password) waits before its next session is
// served, twice as long after each refusal up to a limit; a session that
// ends normally clears the wait. Thread-safe; the waits it remembers are
// bounded in number.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class TCallerGate {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds FirstWait{2}, LongestWait{300};
  static constexpr size_t MaxRemembered = 4096;

  TCallerGate(int maxSessions, int maxPerAddress) : maxSessions_(maxSessions), maxPerAddress_(maxPerAddress) {}

  // A session for `address` begins: the time before which it must not be
  // served; none when it is turned away (then Leave is not called).
  std::optional<TClock::time_point> Enter(const std::string& address);
  // The session for `address` ended; `refused` when the remote was refused.
  void Leave(const std::string& address, bool refused);

private:
  struct TAddress {
    int Sessions = 0;
    std::chrono::seconds Wait{0};  // after the last refusal
    TClock::time_point Until{};    // served from then on
  };
  void Forget(TClock::time_point now);

  const int maxSessions_, maxPerAddress_;
  std::mutex mutex_;
  int sessions_ = 0;
  std::map<std::string, TAddress> addresses_;
};
