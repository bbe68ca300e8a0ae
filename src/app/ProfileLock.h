#pragma once
// The profile's lock as the headless commands take it, and who holds it in
// words: a command that must wait says what it waits for, and one that
// cannot have the profile names the holder (the desktop program, an
// answered session with its caller's address, another command) with its
// process id, so nobody looks for a window that does not exist.
#include <chrono>
#include <iosfwd>
#include <stop_token>
#include <string>

#include "core/InstanceLock.h"
#include "core/Profile.h"

// What a holder writes into the lock file: a command by its name, an
// answered session by the address its caller proved.
std::string CommandHolder(const std::string& command);
std::string SessionHolder(const std::string& address);

// The holder of the profile in words, e.g. "an answered session with
// 2:5020/1042 (PID 4711)"; the desktop program when it runs.
std::string ProfileHolderText(const TProfile& profile);

// Takes `lock` on the profile as `holder`, waiting up to `wait` (or until
// `stop`); before waiting it says on `err` what it waits for.
TInstanceLock::TResult TakeProfile(TInstanceLock& lock, const TProfile& profile, std::chrono::milliseconds wait,
                                   std::stop_token stop, const std::string& holder, std::ostream& err);
