#pragma once
// The program's command line: global options, then an optional headless
// command with its arguments. No command opens the desktop window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
  std::optional<std::filesystem::path> Home;
  std::optional<std::string> Language;  // --lang: this run's language
  bool Help = false;
  bool Version = false;
  std::optional<int> Wait;  // --wait: seconds to wait for a holder of the profile
  bool Quiet = false;  // --quiet: a command that succeeds prints nothing on standard output
  std::vector<std::string> Command;  // e.g. {"config", "export", "FILE"}
  // Set when the line could not be read: the message's key and its argument.
  std::string Error, ErrorArgument;
  // Arguments the desktop program passes on to Qt (-platform, -style ...).
  std::vector<std::string> QtArguments;

  static TCommandLine Parse(int argc, char** argv);
  // A line without a command, read without error and asking for neither
  // help nor the version: the desktop program runs it.
  bool OpensDesktop() const { return Command.empty() && Error.empty() && !Help && !Version; }
  // The error's line in the current language.
  std::string ErrorText() const;
};

// The text of --help in the current language.
std::string UsageText();
// The synopsis and the entries of --help for `command` ("area": every area
// command); none for a name that is no command.
std::optional<std::string> CommandHelpText(const std::string& command);
