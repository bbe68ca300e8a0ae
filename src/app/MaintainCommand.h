#pragma once
// The headless maintenance command, for cron:
//   maintain [--optimise] [AREA ...]
// runs maintenance over every area whose automatic maintenance is on, or
// over the named areas whatever that switch says, and with --optimise
// compacts each area's body file afterwards. Prints per area how many
// messages were removed and how many bytes the area's files gave back.
// Exit status: 0 done, 1 an area is unknown, unreadable or stayed busy,
// 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args` (the words after "maintain"), said on `err`.
std::optional<int> MaintainUsageError(const std::vector<std::string>& args, std::ostream& err);
int RunMaintainCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                       std::ostream& err);
