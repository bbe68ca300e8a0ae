#pragma once
// "harbinet config show" and the end of "harbinet setup": the profile's
// identity (names, system name, origin line), its uplinks with their own
// addresses and mailboxes (host, port, protocol), and its directories.
// Passwords are never printed; the summary says only whether each is set.
#include <iosfwd>

class TSettingsModel;

void PrintConfigSummary(TSettingsModel& model, std::ostream& out);
