#pragma once
// Whether the desktop program has a display to show its windows on, asked
// before Qt starts: Qt ends the process (abort) when its platform cannot
// connect, so an unreachable display is found here by opening the X server's
// or the Wayland compositor's socket and closing it again.
#include <string>
#include <vector>

// `qtArguments` are the Qt options of the command line ("-platform NAME"
// chooses the platform itself and is trusted; "-display NAME" names the X
// display in place of DISPLAY).
bool DisplayReachable(const std::vector<std::string>& qtArguments);
