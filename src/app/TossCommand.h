#pragma once
// "harbinet toss [--unprotected]": imports the inbound (with --unprotected
// the inbound of callers without a password, which nothing else imports)
// into the message base as the import window does, in the calling thread, and prints the report lines as they
// come, then the lines of the mail addressed to the user. It uses the
// model's duplicate checker, whose ring the import saves at its end; new
// areas and the packer list are left in the settings model for the caller
// to save.
// Exit status: 0 done, 1 when mail stayed in the inbound because of an
// error (or there is no inbound).
#include <iosfwd>

class TSettingsModel;

int RunTossCommand(TSettingsModel& model, std::ostream& out, std::ostream& err, bool unprotected = false);
