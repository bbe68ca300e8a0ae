#pragma once
// The desktop program: the single-instance check, loading the
// configuration, the main window and its event loop, and the shutdown that
// writes the configuration back exactly once.
#include "app/CommandLine.h"
#include "core/Profile.h"

int RunDesktopProgram(const TCommandLine& line, const TProfile& profile, const char* argv0);
