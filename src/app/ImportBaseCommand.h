#pragma once
// The headless import of another program's message base:
//   import-base --jam PATH | --squish PATH | --msg DIR [--area TAG] [--dry-run]
// PATH is one JAM or Squish base (with or without its extension) or a
// directory of such bases, each imported into the area its file name
// names; DIR is one *.MSG directory. --area names the target area of a single base (new
// areas are made, NETMAIL goes to the netmail area). --dry-run reads and
// counts without storing or changing the configuration.
// Prints per base how many messages were read, stored and found already
// stored, and every damaged message on the error stream. Exit status: 0
// done, 1 a base could not be read whole or stored, 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args` (the words after "import-base"), said on `err`.
std::optional<int> ImportBaseUsageError(const std::vector<std::string>& args, std::ostream& err);
int RunImportBaseCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                         std::ostream& err);
