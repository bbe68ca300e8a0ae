#pragma once
// Entry of the program: a headless command, or the desktop window.
#include "app/CommandLine.h"
#include "core/Profile.h"

// Runs the desktop in this process for a line that opens it.
using TDesktopRunner = int (*)(const TCommandLine& line, const TProfile& profile, const char* argv0);

// `runDesktop` is the desktop program's own; without it (the headless
// program, which links none of the window libraries) a line that opens the
// desktop is handed, whole, to the desktop program beside this one.
int RunProgram(int argc, char** argv, TDesktopRunner runDesktop);
