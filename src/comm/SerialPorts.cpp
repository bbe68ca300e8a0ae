#include "comm/SerialPorts.h"

#include <algorithm>
#include <filesystem>

#include "comm/ModemDialer.h"
#include "comm/SerialLine.h"

namespace fs = std::filesystem;

std::vector<std::string> SerialLines(const std::string& dev) {
  std::vector<std::string> byId, lines;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(dev) / "serial" / "by-id", error))
    byId.push_back(entry.path().string());
  for (const auto& entry : fs::directory_iterator(dev, error)) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
      if (name.starts_with(prefix) && name.size() > std::string_view(prefix).size()) lines.push_back(entry.path().string());
    }
  }
  std::sort(byId.begin(), byId.end());
  std::sort(lines.begin(), lines.end());
  byId.insert(byId.end(), lines.begin(), lines.end());
  return byId;
}

std::string ProbeModem(const std::string& line, std::chrono::milliseconds limit, const std::string& lockDirectory) {
  TQLSerialLine serial;
  serial.SetLockDirectory(lockDirectory);
  if (!serial.Open(line, 115200).empty()) return {};
  const TQLTime deadline = std::chrono::steady_clock::now() + limit;
  if (serial.Write("ATI\r", -1, deadline) != TQLSerialLine::TIo::Done) return {};
  TQLModemLines lines;
  std::string identity, bytes;
  while (serial.Read(bytes, -1, deadline) == TQLSerialLine::TIo::Done && !bytes.empty()) {
    std::string_view rest = bytes;
    while (std::optional<std::string> said = lines.Next(rest)) {
      if (*said == "OK") return identity;
      if (*said == "ERROR") return {};
      if (said->starts_with("AT")) continue;  // the echo
      identity += (identity.empty() ? "" : " ") + *said;
    }
  }
  return {};
}

std::string FlagsOfIdentity(const std::string& identity) {
  if (identity.find("X.75") != std::string::npos) return "X75";
  std::string flags;
  if (identity.find("V.32") != std::string::npos) flags = "V32,V32b";
  if (identity.find("V.34") != std::string::npos) flags += (flags.empty() ? "" : ",") + std::string("V34");
  return flags;
}

std::vector<std::pair<std::string, std::string>> DetectModems(const std::vector<std::string>& lines,
                                                               std::chrono::milliseconds limit,
                                                               const std::string& lockDirectory) {
  std::vector<std::pair<std::string, std::string>> found;
  std::vector<fs::path> probed;  // a by-id name and its tty are one line
  for (const std::string& line : lines) {
    std::error_code error;
    const fs::path device = fs::canonical(line, error);
    if (std::find(probed.begin(), probed.end(), device) != probed.end()) continue;
    probed.push_back(device);
    const std::string identity = ProbeModem(line, limit, lockDirectory);
    if (identity.empty()) continue;
    const std::string flags = FlagsOfIdentity(identity);
    if (flags == "X75") found.insert(found.begin(), {line, flags});
    else found.emplace_back(line, flags);
  }
  return found;
}
