#pragma once
// The names a point shows others, set where a point is set up (the
// first-start assistant, "harbinet setup"): what the user gave, else
// names derived from the user's own name, never the program's
// placeholders ("Dr.'s Point", "Original Harbinet Origin!"), which would
// otherwise go out in every session and every echomail.
#include <string>

class TSettingsModel;

// The system name of a point whose user gave none: "Anna Point's point".
std::string DerivedSystemName(const std::string& userName);

// Sets the mailer's system name and the first text group's origin: `system`
// and `origin` when given (not empty); else, where the stored one is still
// the program's placeholder, the derived system name and, for the origin,
// the system name. A name or origin the user chose before stays. Call it
// before the mailer's sysop is changed: the placeholder system name is
// the one derived from the sysop.
void SetPointIdentity(TSettingsModel& model, const std::string& userName, std::string system,
                      std::u16string origin);
