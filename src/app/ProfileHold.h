#pragma once
// The profile as the answering side holds it: only while a session of a
// caller that has logged in runs, so that commands from cron (toss, scan,
// post, poll) run between sessions and beside callers that have not
// proved themselves, and wait for a running session instead of failing.
// The first session to begin takes the profile's lock (waiting up to a
// limit for a command that holds it, and saying so), names itself the
// holder by its caller's address, loads the settings and exports the
// unsent mail into the outbound, so the caller gets what was written
// since; the sessions running beside it share that. When the last one ends
// the settings are saved and the profile is let go. The settings model is
// used by one thread at a time, always through Use.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "core/InstanceLock.h"
#include "core/Profile.h"

class TSettingsModel;

class TProfileHold {
public:
  TProfileHold(TProfile profile, std::chrono::milliseconds wait, std::ostream& out, std::ostream& err);
  ~TProfileHold();
  TProfileHold(const TProfileHold&) = delete;
  TProfileHold& operator=(const TProfileHold&) = delete;

  // A session with `caller` (the address it proved) begins; true once the
  // profile is held for it (Leave follows), false when it could not be had
  // within the wait or a stop came (said on the error stream).
  bool Enter(const std::string& caller, std::stop_token stop);
  void Leave();
  // Runs `work` with the settings, alone. Without a session the profile is
  // taken for the call and let go afterwards; false when it could not be had.
  bool Use(const std::function<void(TSettingsModel&)>& work, std::stop_token stop = {});

private:
  // Lock and load; for a `session` (the holder named by its caller) the
  // unsent mail is exported, without one the profile is only borrowed.
  bool Take(std::stop_token stop, const std::string& session);
  // Save and let go.
  void Drop();

  const TProfile profile_;
  const std::chrono::milliseconds wait_;
  std::ostream& out_;
  std::ostream& err_;
  std::recursive_mutex mutex_;
  int sessions_ = 0;
  TInstanceLock lock_;
  std::unique_ptr<TSettingsModel> model_;
};
