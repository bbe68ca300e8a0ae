#pragma once
// "harbinet post": writes one new message from a script, built and stored
// exactly as the message editor saves it (same builder, kludges, tear and
// origin lines, the same text conversions), as unsent mail of the user:
//   post --area AREA --to NAME [--to-addr ADDRESS] --subject TEXT
//        [--from NAME] [--charset NAME] [--file FILE] [--allow-empty]
//        [--template]
// The text goes out as given; --template puts the area's templates for new
// messages around it. It is UTF-8 from FILE, else from standard input; an empty one is
// refused without --allow-empty, and a receiver or subject longer than its
// stored field is refused with the limit named. Netmail needs
// --to-addr; --from defaults to the user's own name at the message's uplink,
// as in the editor; --charset
// (a CHRS name such as "UTF-8" or "CP866") to the area's character set.
// Prints the area and the new message's number (as "area read" counts).
// Exit status: 0 stored, 1 not stored (unknown area, bad address, a
// character set that cannot hold the text, no uplink, a storage failure),
// 2 wrong arguments. Nothing is stored unless the status is 0.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class TSettingsModel;

// The usage error of `args`, said on `err` (exit status 2); none when they
// read right so far. Needs no configuration.
std::optional<int> PostUsageError(const std::vector<std::string>& args, std::ostream& err);
// `args` are the words after "post".
int RunPostCommand(const std::vector<std::string>& args, TSettingsModel& model, std::istream& in,
                   std::ostream& out, std::ostream& err);
