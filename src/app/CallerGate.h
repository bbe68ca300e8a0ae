#pragma once
// Who of the callers that have logged in the answering side serves now: at
// most a number of sessions at once and a smaller number from one IP
// address; beyond either a caller is refused. A slot that is about to be
// freed is waited for a moment, so a session that follows one just ended
// is not refused while the ended one is torn down. An address whose login
// was refused (a wrong or missing password) is barred from calling for a
// while, twice as long after each refusal up to a limit; its calls are
// refused at once, before anything is held for them. A login that
// succeeds ends the bar. Thread-safe; the bars it remembers are bounded in
// number.
#include <chrono>
#include <condition_variable>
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

  // How long calls from `address` are still barred (rounded up to whole
  // seconds); none when it may call.
  std::optional<std::chrono::seconds> Barred(const std::string& address);
  // A caller from `address` logged in: true when its session may run (Leave
  // follows), waiting up to `grace` for a slot; the bar of the address ends.
  bool Enter(const std::string& address, std::chrono::milliseconds grace = {});
  // The session of `address` no longer needs its slot.
  void Leave(const std::string& address);
  // A caller from `address` was refused at its login.
  void LoginRefused(const std::string& address);

private:
  struct TAddress {
    int Sessions = 0;
    std::chrono::seconds Wait{0};  // after the last refusal
    TClock::time_point Until{};    // barred until then
  };
  bool Free(const TAddress& entry) const;
  // The entry of `address`, room made when there are too many.
  TAddress& EntryOf(const std::string& address, TClock::time_point now);
  void Forget(TClock::time_point now);
  void Tidy(const std::string& address);

  const int maxSessions_, maxPerAddress_;
  std::mutex mutex_;
  std::condition_variable left_;
  int sessions_ = 0;
  std::map<std::string, TAddress> addresses_;
};
