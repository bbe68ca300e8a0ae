/*
 * Resolves a profile's directories. An explicit home, or else $HARBINET_HOME, becomes one
 * absolute, normalized directory that holds both configuration and data. Otherwise each goes into
 * a harbinet subdirectory of its XDG base.
 */
#include "core/Profile.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {
fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give an empty path.
  return value && *value ? fs::path(value) : fs::path();
}

fs::path XdgDir(const char* variable, const char* fallbackUnderHome) {
  fs::path dir = EnvPath(variable);
  // A relative XDG value is ignored and the fallback under the home directory is used instead.
  if (dir.is_absolute()) return dir / "harbinet";
  fs::path home = EnvPath("HOME");
  // Without HOME the fallback directories go under the current directory.
  if (home.empty()) home = fs::current_path();
  return home / fallbackUnderHome / "harbinet";
}
}  // namespace

std::string TProfile::ProgramDir() const {
  std::string dir = DataDir.string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

TProfile TProfile::Locate(const std::optional<fs::path>& home, const fs::path& installDir) {
  TProfile profile;
  profile.InstallDir = installDir;
  fs::path single = home ? *home : EnvPath("HARBINET_HOME");
  if (!single.empty()) {
    single = fs::absolute(single).lexically_normal();
    profile.ConfigDir = single;
    profile.DataDir = single;
    return profile;
  }
  profile.ConfigDir = XdgDir("XDG_CONFIG_HOME", ".config");
  profile.DataDir = XdgDir("XDG_DATA_HOME", ".local/share");
  return profile;
}
