#pragma once
// "harbinet autosend": sends the auto-send jobs that are due, for cron, and
// prints a line per job sent or failed. Run twice in a day, a daily job is
// sent once. Exit status: 0 when every due job was stored, 1 otherwise.
#include <iosfwd>

class TSettingsModel;

int RunAutosendCommand(TSettingsModel& model, std::ostream& out, std::ostream& err);
