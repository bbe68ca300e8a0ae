#include "app/NewProfile.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {
std::set<fs::path> EntriesOf(const fs::path& directory) {
  std::set<fs::path> entries;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) entries.insert(entry.path());
  return entries;
}
}  // namespace

bool ProfileExists(const TProfile& profile) {
  std::error_code error;
  return fs::is_regular_file(profile.ConfigFile(), error);
}

TNewProfileUndo::TNewProfileUndo(const TProfile& profile) {
  for (const fs::path& directory : {profile.ConfigDir, profile.DataDir}) {
    if (directory.empty()) continue;
    bool seen = false;
    for (const TPlace& place : places_) seen = seen || place.Directory == directory;
    if (seen) continue;
    std::error_code error;
    const bool existed = fs::exists(directory, error);
    places_.push_back({directory, existed, existed ? EntriesOf(directory) : std::set<fs::path>{}});
  }
}

TNewProfileUndo::~TNewProfileUndo() {
  if (kept_) return;
  std::error_code error;
  for (const TPlace& place : places_) {
    if (!place.Existed) {
      fs::remove_all(place.Directory, error);
      continue;
    }
    for (const fs::path& entry : EntriesOf(place.Directory))
      if (!place.Entries.contains(entry)) fs::remove_all(entry, error);
  }
}
