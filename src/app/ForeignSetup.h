#pragma once
// What "setup --from-binkd FILE --from-crashmail FILE" takes from another
// point's configuration: binkd's own addresses, sysop name and the
// uplink's node line (address, host, port, session password); crashmail's
// AKA, SYSOP, the uplink's NODE line (packet password) with its
// AREAFIXINFO (AreaFix password), and its AREA lines (tags). What cannot
// be taken is listed by line, passwords never. Options given on the command
// line win over the files.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/PasswordInput.h"
#include "core/FidoAddr.h"

class TSettingsModel;

struct TForeignSetup {
  std::optional<TFidoAddr> Own, Uplink;
  std::string Name, Host, Port;
  TSetupPasswords Passwords;
  std::vector<std::string> AreaTags;
  std::vector<std::string> NotTaken;  // "FILE:LINE: what" for each line that was left
};

// Reads the files (either may be empty: not given). None, with the reason
// on `err`, when a given file cannot be read.
std::optional<TForeignSetup> ReadForeignSetup(const std::string& binkd, const std::string& crashmail,
                                              std::ostream& err);
// Sets the setup options (--address, --name, --uplink, --host) the command
// line left out from what the files gave.
void FillSetupOptions(const TForeignSetup& setup, std::map<std::string, std::string>& options);
// Adds the crashmail areas the area list lacks as echomail areas of uplink
// `uplink`, saying on `out` how many, and lists on `err` what was not taken.
void ApplyForeignSetup(const TForeignSetup& setup, TSettingsModel& model, int uplink, std::ostream& out,
                       std::ostream& err);
