#pragma once
// Whether a profile is there, and undoing a new one that a failed command
// began. A profile is there once its configuration file is: every command
// but the ones that make a profile (setup, config import) refuses a
// directory without one, so a mistyped --home never grows a second
// profile.
#include <filesystem>
#include <set>
#include <vector>

#include "core/Profile.h"

bool ProfileExists(const TProfile& profile);

// Taken before a command that makes a profile touches a profile that is not
// there yet. Unless Keep() is called, the destructor removes what was made
// since in the profile's directories: a directory that was not there before,
// or the new entries of one that was (never anything that was there).
class TNewProfileUndo {
public:
  explicit TNewProfileUndo(const TProfile& profile);
  ~TNewProfileUndo();
  TNewProfileUndo(const TNewProfileUndo&) = delete;
  TNewProfileUndo& operator=(const TNewProfileUndo&) = delete;
  void Keep() { kept_ = true; }

private:
  struct TPlace {
    std::filesystem::path Directory;
    bool Existed = false;
    std::set<std::filesystem::path> Entries;
  };
  std::vector<TPlace> places_;
  bool kept_ = false;
};
