#pragma once
// The headless message search, run on a loaded settings model:
//   search [--area AREA ...] [--from TEXT] [--to TEXT] [--subject TEXT]
//          [--text TEXT] [--since DATE] [--until DATE] [--limit N]
// Every message of the named areas (all areas without --area) whose
// sender, receiver, subject and text contain every word of the given
// texts (case ignored; quoted words as one) and that was written between
// the dates (YYYY-MM-DD, both days included) gives one line: area, number
// (1, 2, ... as "area read" takes it), date written (local time), sender,
// receiver, subject, separated by tabs; texts decoded to UTF-8 with
// control characters (tabs among them) in caret notation.
// Exit status: 0 messages found, 1 none found or an area busy or
// unreadable, 2 wrong arguments (among them: no criterion at all).
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

std::optional<int> SearchUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "search".
int RunSearchCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                     std::ostream& err);
