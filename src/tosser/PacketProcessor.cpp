#include "tosser/PacketProcessor.h"

#include "core/Log.h"

namespace {
constexpr std::string_view Placeholder = "%filename";
}  // namespace

std::vector<std::string> PacketProcessorArguments(std::string_view commandLine, const std::string& packet) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  for (std::string& arg : args) {
    size_t at = arg.find(Placeholder);
    if (at != std::string::npos) {
      arg.replace(at, Placeholder.size(), packet);
      return args;
    }
  }
  args.push_back(packet);
  return args;
}

void TPacketProcessors::SetCommand(TPacketDirection direction, std::string commandLine) {
  std::lock_guard lock(mutex_);
  (direction == TPacketDirection::Import ? importCommand_ : exportCommand_) = std::move(commandLine);
}

std::string TPacketProcessors::Command(TPacketDirection direction) const {
  std::lock_guard lock(mutex_);
  return direction == TPacketDirection::Import ? importCommand_ : exportCommand_;
}

TProgramResult TPacketProcessors::LaunchPacketProcessor(TPacketDirection direction,
                                                        const std::filesystem::path& packet,
                                                        std::stop_token stop,
                                                        std::chrono::milliseconds timeLimit) const {
  const std::string commandLine = Command(direction);
  if (SplitCommandLine(commandLine).empty()) return {};
  std::vector<std::string> args = PacketProcessorArguments(commandLine, packet.string());
  const std::string what = std::string(direction == TPacketDirection::Import ? "Import" : "Export") +
                           " packet processor " + args[0] + " on " + packet.string();
  LogInfo("Harbinet Launching External Packet Processor ... " + what);
  TProgramOptions options;
  const auto now = std::chrono::steady_clock::now();
  if (timeLimit < std::chrono::duration_cast<std::chrono::milliseconds>(options.Deadline - now))
    options.Deadline = now + timeLimit;
  TProgramResult result = RunExternalProgram(args, std::move(stop), options);
  if (result.Succeeded())
    LogInfo(what + ": " + result.Describe());
  else
    LogWarning(what + ": " + result.Describe());
  return result;
}
