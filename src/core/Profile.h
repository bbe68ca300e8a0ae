#pragma once
// Where one user's Harbinet lives. The profile is either one directory
// (given with --home or $HARBINET_HOME: configuration and data together) or
// the XDG pair ($XDG_CONFIG_HOME/harbinet for the configuration store and
// the instance lock, $XDG_DATA_HOME/harbinet for message base, inbound,
// outbound and nodelists). The install directory holds read-only data that
// comes with the program (language and help files) and is never written.
#include <filesystem>
#include <optional>
#include <string>

struct TProfile {
  std::filesystem::path ConfigDir;
  std::filesystem::path DataDir;
  std::filesystem::path InstallDir;

  std::filesystem::path ConfigFile() const { return ConfigDir / "harbinet.reg"; }
  std::filesystem::path LockFile() const { return ConfigDir / "harbinet.lock"; }
  // Held by the desktop program for its whole run, beside LockFile, so a
  // headless command can tell the desktop (which it never waits for) from
  // a command that holds the profile for a while.
  std::filesystem::path DesktopLockFile() const { return ConfigDir / "harbinet.desktop.lock"; }
  // The data directory with a trailing "/": the base against which the
  // configuration's relative directories (the defaults among them) resolve,
  // so that the profile moves as one directory.
  std::string ProgramDir() const;

  // `home` wins over $HARBINET_HOME, which wins over the XDG directories.
  static TProfile Locate(const std::optional<std::filesystem::path>& home,
                         const std::filesystem::path& installDir);
};
