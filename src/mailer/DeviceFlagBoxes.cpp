#include "mailer/DeviceFlagBoxes.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

TDeviceFlagChoice SplitDeviceFlags(const std::string& flags) {
  std::vector<std::string> left;
  for (size_t start = 0; start <= flags.size();) {
    const size_t comma = std::min(flags.find(',', start), flags.size());
    if (comma > start) left.push_back(flags.substr(start, comma - start));
    start = comma + 1;
  }
  TDeviceFlagChoice choice;
  for (size_t box = 0; box < DeviceFlagBoxes.size(); ++box) {
    const auto found = std::find_if(left.begin(), left.end(),
                                    [&](const std::string& flag) { return Upper(flag) == Upper(DeviceFlagBoxes[box]); });
    if (found == left.end()) continue;
    choice.Ticked[box] = true;
    left.erase(found);
  }
  for (const std::string& flag : left) choice.Other += (choice.Other.empty() ? "" : ",") + flag;
  return choice;
}

std::string JoinDeviceFlags(const TDeviceFlagChoice& choice) {
  std::string flags = choice.Other;
  for (size_t box = 0; box < DeviceFlagBoxes.size(); ++box) {
    if (choice.Ticked[box]) flags += (flags.empty() ? "" : ",") + std::string(DeviceFlagBoxes[box]);
  }
  return flags;
}
