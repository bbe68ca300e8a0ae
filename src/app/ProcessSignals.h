#pragma once
// The process's signal handling before any thread starts, for the commands
// and the desktop alike.

// SIGXFSZ is ignored, so a write beyond the file size limit fails with
// EFBIG and the code that writes reports it. SIGTERM, SIGINT and SIGHUP
// that nothing else handles remove the busy flags the process holds, then
// end it as the signal does.
void PrepareProcessSignals();
