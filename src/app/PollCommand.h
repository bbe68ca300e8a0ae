#pragma once
// "harbinet poll [ADDRESS]": scans first as the export window does, then
// polls the mailbox of ADDRESS (or the node the nodelist lists there;
// without ADDRESS the first mailbox, like the "Pollen" button), printing
// the session log lines as they come, posts the session report and tosses
// the inbound afterwards when "Import nach Poll" is set and files came.
// Exit status: 0 when the session ended normally, 1 with the reason in one
// line when it did not (no mailbox or route, busy node, refused
// connection, refused session, broken session), 2 for a bad address.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err` (exit status 2); none when they
// read right. Needs no configuration.
std::optional<int> PollUsageError(const std::vector<std::string>& args, std::ostream& err);
int RunPollCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                   std::ostream& err);
