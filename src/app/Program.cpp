#include "app/Program.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <system_error>

#include "app/ConsoleText.h"
#include "app/DesktopHandOver.h"
#include "app/ExitStatus.h"
#include "app/HeadlessCommands.h"
#include "app/LanguageChoice.h"
#include "core/Profile.h"
#include "msgbase/model/MsgSerial.h"

namespace fs = std::filesystem;

namespace {
// How long a command waits, by default, for another command or an answered
// session that holds the profile.
constexpr int DefaultProfileWait = 60;

// Read-only data that comes with the program: the installed data beside the
// binary (HARBINET_BIN_TO_DATA away, so a copy under DESTDIR or a moved
// prefix finds its own), else the source's data/ when the binary runs from
// the build tree, else the data of the configured prefix.
fs::path InstallDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = (exe.parent_path() / HARBINET_BIN_TO_DATA).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
  }
  if (fs::is_directory(HARBINET_SOURCE_DATA_DIR, ec)) return HARBINET_SOURCE_DATA_DIR;
  return HARBINET_FULL_DATA_DIR;
}
// Reads the local zone once for the run. Without TZ the C library looks at
// /etc/localtime again on every conversion from local time (one stat per
// tossed message); naming the same file in TZ makes it keep what it read.
void FixLocalZone() {
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
}
// $HARBINET_LANG; none when it is not set or empty.
std::optional<std::string> EnvironmentLanguage() {
  const char* value = std::getenv("HARBINET_LANG");
  if (!value || !*value) return std::nullopt;
  return value;
}
// A command whose output is the answer asked for, not a report: --quiet
// leaves it as it is.
bool AsksSomething(const std::vector<std::string>& command) {
  const std::string& name = command.front();
  const std::string sub = command.size() > 1 ? command[1] : "";
  return name == "search" || (name == "area" && (sub == "list" || sub == "read")) ||
         (name == "config" && (sub == "show" || (sub == "export" && command.size() > 2 && command[2] == "-"))) ||
         (name == "nodelist" && sub == "lookup");
}
}  // namespace

int RunProgram(int argc, char** argv, TDesktopRunner runDesktop) {
  TCommandLine line = TCommandLine::Parse(argc, argv);
  // The version needs neither the profile nor a language.
  if (line.Version && line.Error.empty()) {
    std::cout << "harbinet " << HARBINET_VERSION << "\n";
    return ExitDone;
  }
  TProfile profile = TProfile::Locate(line.Home, InstallDir());
  // Every line the program writes, from here on, is in the run's language.
  const TLanguageChoice language = ChooseLanguage(line.Language, EnvironmentLanguage(), StoredLanguage(profile),
                                                  ShippedLanguages(profile.InstallDir));
  // The desktop program says what it finds about the language itself.
  const bool handOver = !runDesktop && line.OpensDesktop();
  std::ostream silent(nullptr);
  SpeakLanguage(profile, language.Name, handOver ? silent : std::cerr);
  if (!language.RefusedSource.empty()) {
    ErrorLine(std::cerr, language.RefusedText());
    return ExitUsage;
  }
  if (!line.Error.empty()) {
    ErrorLine(std::cerr, line.ErrorText());
    return ExitUsage;
  }
  if (line.Help) {
    std::cout << UsageText();
    return ExitDone;
  }
  // "harbinet COMMAND ... --help": that command's part of the help ("-h"
  // would be an AreaFix command).
  if (!line.Command.empty() && std::ranges::find(line.Command, "--help") != line.Command.end()) {
    if (const std::optional<std::string> help = CommandHelpText(line.Command.front())) {
      std::cout << *help;
      return ExitDone;
    }
  }
  if (handOver) return HandOverToDesktop(argv);
  InitSerial(TimeSerialStart(std::time(nullptr)));
  if (line.Command.empty()) return runDesktop(line, profile, argv[0]);
  FixLocalZone();
  const std::chrono::seconds wait(line.Wait.value_or(DefaultProfileWait));
  if (!line.Quiet || AsksSomething(line.Command))
    return RunHeadlessCommand(line.Command, profile, wait, std::cout, std::cerr);
  // The answering side runs for days: a quiet one keeps no report.
  if (line.Command.front() == "answer") {
    std::ostream none(nullptr);
    return RunHeadlessCommand(line.Command, profile, wait, none, std::cerr);
  }
  // The report waits: cron mails only what a failed run printed.
  std::ostringstream report;
  const int status = RunHeadlessCommand(line.Command, profile, wait, report, std::cerr);
  if (status != 0) std::cout << report.str();
  return status;
}

