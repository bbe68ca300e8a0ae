#pragma once
// The serial lines a modem may hang on, and finding the modems on them:
// the lines are /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and the stable names
// under /dev/serial/by-id; a line whose modem answers ATI within the time
// limit is a modem, named by what it answered. Lines that cannot be
// opened (absent, locked, no permission) are passed over.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The lines under `dev` ("/dev"), by-id names first, each group sorted.
std::vector<std::string> SerialLines(const std::string& dev = "/dev");

// What the modem on `line` answers to ATI, its lines joined by blanks;
// empty when nothing answered in `limit`.
std::string ProbeModem(const std::string& line, std::chrono::milliseconds limit,
                       const std::string& lockDirectory = "/var/lock");

// The capability flags a modem's identity text tells: "X75" for an ISDN
// adapter naming X.75; "V32,V32b" for V.32 and "V34" for V.34; empty when
// it names none of them.
std::string FlagsOfIdentity(const std::string& identity);

// The modems found on `lines` (each device once): (line, flags), ISDN adapters first (the
// last found foremost), the others in the order of `lines`.
std::vector<std::pair<std::string, std::string>> DetectModems(const std::vector<std::string>& lines,
                                                               std::chrono::milliseconds limit,
                                                               const std::string& lockDirectory = "/var/lock");
