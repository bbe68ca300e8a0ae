#pragma once
// "harbinet scan": exports the mail waiting to be sent into packets in the
// outbound as the export window does, in the calling thread, printing the
// report lines as they come.
// Exit status: 0 when everything that waited was exported (or nothing
// waited), 1 when mail stayed unsent because of an error or because no
// active uplink can route it.
#include <iosfwd>

class TSettingsModel;

// The report message is posted only when mail was exported or left unsent,
// and stored as read when nothing failed.
int RunScanCommand(TSettingsModel& model, std::ostream& out, std::ostream& err);
