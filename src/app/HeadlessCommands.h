#pragma once
// The commands that run without a display: each does one job on the
// profile, prints what it did and returns the exit status (0 done, 1 failed,
// 2 the command line was wrong, 3 another instance holds the profile, or
// another process its message base or inbound). A wrong command line is
// refused before anything of the profile is made or locked. A command
// waits up to `wait` for another command or an answered session that
// holds the profile; the desktop program is never waited for.
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/Profile.h"

int RunHeadlessCommand(const std::vector<std::string>& command, const TProfile& profile,
                       std::chrono::milliseconds wait, std::ostream& out, std::ostream& err);
