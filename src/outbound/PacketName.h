#pragma once
// Names for new packets (and the TIC files and working directories that
// need a fresh name): eight hexadecimal digits from a process-wide counter
// that starts at the program's start time, counted in tenths of seconds
// within the year, and goes up by one for every name. Names can repeat
// across runs (two runs in one second, a clock set back), so whoever
// creates a file under such a name creates it exclusively and takes the
// next name when it exists.
#include <cstdint>
#include <ctime>
#include <string>

// ((((month × 32 + day) × 24 + hour) × 60 + minute) × 60 + second) × 10,
// month 1 to 12, for the local time `t`.
uint32_t PacketNameCounterStart(const std::tm& t);

// The counter's next value as eight upper-case hexadecimal digits.
std::string NewPacketName();
