/*
 * Locks the directories in list order, skips any whose lock file is one already held, and drops
 * every lock before it throws.
 */
#include "core/DataLock.h"

#include <system_error>

namespace fs = std::filesystem;

void TDataLock::Acquire(const std::vector<TDataDirectory>& directories) {
  Release();
  for (const TDataDirectory& d : directories) {
    const fs::path file = fs::path(d.Dir) / DataLockFileName;
    bool held = false;
    for (const THeld& h : held_) {
      std::error_code ec;
      // equivalent reports false (with an error) while the lock file does not exist yet, so such a
      // file counts as not held.
      held = held || fs::equivalent(h.File, file, ec);
    }
    if (held) continue;
    // std::list keeps each THeld at a fixed address while later ones are added.
    THeld& h = held_.emplace_back();
    h.File = file;
    switch (h.Lock.Acquire(file)) {
      case TInstanceLock::TResult::Acquired:
        break;
      case TInstanceLock::TResult::AlreadyRunning:
        Release();
        throw EDataInUse("the " + d.What + " " + d.Dir + " is in use by another Harbinet; close it first", d);
      case TInstanceLock::TResult::Failed: {
        const std::string reason = h.Lock.ErrorText();
        Release();
        throw EHarbinet("cannot lock the " + d.What + ": " + reason);
      }
    }
  }
}
