#pragma once
// A device's flag list as the device dialog shows it: seven boxes for the
// modem kinds and ISDN, and the other flags as free text. Showing ticks a
// box for the first flag equal to its own (upper-cased comparison) and
// leaves the rest, in order, to the free text; reading back puts the free
// text first, then the ticked boxes, so a flag set survives the round trip.
#include <array>
#include <string>

// The boxes' flags, in the order they are written back.
inline constexpr std::array<const char*, 7> DeviceFlagBoxes = {"V32", "V32b", "ZYX", "V32T", "VFC", "V34", "X75"};

struct TDeviceFlagChoice {
  std::array<bool, DeviceFlagBoxes.size()> Ticked{};
  std::string Other;  // comma-separated
};

TDeviceFlagChoice SplitDeviceFlags(const std::string& flags);
std::string JoinDeviceFlags(const TDeviceFlagChoice& choice);
