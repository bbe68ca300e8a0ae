#pragma once
// "harbinet hatch": sends one file into a file area of an uplink from a
// script, as the hatch assistant does:
//   hatch --area AREA [--desc TEXT] [--replaces NAME] [--magic NAME]
//         [--uplink ADDRESS] [--kill] FILE
// --desc may be given once per description line (UTF-8; written in code
// page 437); without it the description is "Keine Beschreibung". The
// uplink is the one with ADDRESS, else the first active one; --kill deletes
// FILE after it was sent. Prints the TIC file's path.
// Exit status: 0 hatched, 1 not hatched (no such uplink, the file missing
// or unreadable, the outbound not writable), 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err`; none when they read right.
std::optional<int> HatchUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "hatch".
int RunHatchCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out, std::ostream& err);
