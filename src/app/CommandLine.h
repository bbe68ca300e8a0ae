#pragma once
// The program's command line: global options, then an optional headless
// command with its arguments. No command opens the desktop window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
  std::optional<std::filesystem::path> Home;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Command;  // e.g. {"config", "export", "FILE"}
  std::string Error;                 // set when the line could not be read
  // Arguments the desktop program passes on to Qt (-platform, -style ...).
  std::vector<std::string> QtArguments;

  static TCommandLine Parse(int argc, char** argv);
};

// The text of --help.
std::string UsageText();
