#pragma once
// "harbinet areafix": queues an AreaFix netmail for scripts, exactly as the
// echo area manager's sending does (to the uplink's robot with its AreaFix
// password, the orders marked, local areas created for new orders):
//   areafix [--uplink ADDRESS] COMMAND ...
// where each COMMAND is +TAG (order), -TAG (cancel; TAG a whole area name),
// %LIST, or one of the robots' common commands (%QUERY, %UNLINKED, %HELP,
// %RESCAN, %PAUSE, %RESUME), which go as written. Without --uplink the
// first active uplink gets it; an uplink without an AreaFix password is
// refused, as its robot would refuse the netmail. Prints the robot, the uplink and
// the lines queued (never the password) and the areas created; "harbinet
// scan" then exports the netmail.
// Exit status: 0 queued, 1 not queued (unknown uplink, NETMAIL missing, busy
// or not writable; or the stored area lists could not be written), 2 wrong
// arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err` (exit status 2); none when they
// read right. Needs no configuration.
std::optional<int> AreafixUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "areafix".
int RunAreafixCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                      std::ostream& err);
