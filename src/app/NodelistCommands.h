#pragma once
// The headless nodelist commands, on the profile's configuration:
//   nodelist compile [--force] [--lists DIR] [--index DIR] [NAME ...]
//        brings the configured lists (or the lists with the base names NAME
//        in DIR) up to date from their archives (inbound, list directory,
//        file areas) and waiting difference files and compiles them into
//        the index; prints the log lines. A built-in list the user left
//        as it is and that is absent is a note. A new list with less than
//        half the entries of the current one is refused unless --force.
//   nodelist lookup ADDRESS ... | -
//        one line per address (or per line of standard input): the
//        address, system name, location, sysop, phone and flags separated
//        by tabs, or the address and "not listed".
//   nodelist patch OLDLIST DIFF OUTFILE
//        applies one difference file, with the check values of the old and
//        the new list verified, and writes the new list (atomically); no
//        file may be larger than the list size limit of the settings.
// Exit status: 0 done, 1 an archive could not be unpacked, a difference
// file failed, a list could not be compiled or patched, an
// address could not be read or there is no index, 2 wrong arguments.
#include <iosfwd>
#include <string>
#include <vector>

class TProfile;

// `args` are the words after "nodelist".
int RunNodelistCommand(const std::vector<std::string>& args, const TProfile& profile, std::istream& in,
                       std::ostream& out, std::ostream& err);
