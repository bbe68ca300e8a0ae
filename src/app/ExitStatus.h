#pragma once
// The exit statuses of the program, the same for every headless command and
// the desktop program: done; failed or left something undone; a usage
// error; the profile or its data in use by another run.
enum TExitStatus : int { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitRunning = 3 };
