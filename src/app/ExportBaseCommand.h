#pragma once
// The headless export of areas into JAM message bases other programs read:
//   export-base --jam DIR [AREA ...]
// writes each named area (without names: every area that holds messages)
// as a new JAM base in DIR named like the area's files; an existing base
// is never overwritten. Prints per area how many messages went where.
// Exit status: 0 done, 1 an area is unknown or could not be written whole,
// 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args` (the words after "export-base"), said on `err`.
std::optional<int> ExportBaseUsageError(const std::vector<std::string>& args, std::ostream& err);
int RunExportBaseCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                         std::ostream& err);
