#pragma once
// The headless area commands, run on a loaded settings model:
//   area list            every area (separators left out) with its type,
//                        number of messages and unread messages
//   area read AREA [N] [--keep-unread]
//                        message N (1-based) of AREA; without N the first
//                        unread message, else the last one. AREA is the
//                        name as "area list" prints it (UTF-8) or as the
//                        area has it stored (8-bit bytes). The header
//                        fields, then the text decoded from the message's
//                        character set (the area's default character set
//                        when the message names none) to UTF-8. Kludge lines
//                        are shown with "@" in place of their leading ^A;
//                        other control characters as ^X. The status is
//                        in words; an address of zero (echomail) is not
//                        shown. The message shown is marked read unless
//                        --keep-unread.
//   area catchup AREA    marks every message of AREA read (the main
//                        window's catch-up), waiting a while for an area in
//                        use
// Exit status: 0 done, 1 no such area or message, 2 wrong arguments.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err` (exit status 2); none when they
// read right. Needs no configuration.
std::optional<int> AreaUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "area".
int RunAreaCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                   std::ostream& err);
