#pragma once
// The external packet processors: one command line for packets about to be
// imported and one for packets just exported, set in the settings window
// for the running program only. A processor runs from an argument vector
// (no shell): the packet's path replaces the first "%filename" in one
// argument, or is appended as an argument of its own. The caller waits for
// the end, which its stop token can cut short; how it ended is logged.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExternalProgram.h"

enum class TPacketDirection { Import, Export };

// The arguments that run `commandLine` on `packet`.
std::vector<std::string> PacketProcessorArguments(std::string_view commandLine, const std::string& packet);

class TPacketProcessors {
public:
  void SetCommand(TPacketDirection direction, std::string commandLine);
  std::string Command(TPacketDirection direction) const;

  // Runs the processor of `direction` on `packet` and waits for it, at
  // most `timeLimit` (then it is ended); an empty command line runs nothing
  // (NotStarted with no error).
  TProgramResult LaunchPacketProcessor(TPacketDirection direction, const std::filesystem::path& packet,
                                       std::stop_token stop,
                                       std::chrono::milliseconds timeLimit = std::chrono::milliseconds::max()) const;

private:
  mutable std::mutex mutex_;
  std::string importCommand_;
  std::string exportCommand_;
};
