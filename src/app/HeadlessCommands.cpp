#include "app/HeadlessCommands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>

#include "app/AnswerCommand.h"
#include "app/AreaCommands.h"
#include "app/AreafixCommand.h"
#include "app/AutosendCommand.h"
#include "app/ConfigSummary.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/ExportBaseCommand.h"
#include "app/HeadlessNotifier.h"
#include "app/ImportBaseCommand.h"
#include "app/LanguageChoice.h"
#include "app/MaintainCommand.h"
#include "app/NewProfile.h"
#include "app/NodelistCommands.h"
#include "app/PlaceholderUplink.h"
#include "app/PollCommand.h"
#include "app/ProfileLock.h"
#include "app/HatchCommand.h"
#include "app/RequestCommand.h"
#include "app/PostCommand.h"
#include "app/SettingsModel.h"
#include "app/ScanCommand.h"
#include "app/SearchCommand.h"
#include "app/SetupCommand.h"
#include "app/TossCommand.h"
#include "core/DataLock.h"
#include "core/InstanceLock.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_ConfigWritten", u"Konfiguration nach %s geschrieben"},
    {"MSG_CannotWriteStdout", u"Die Konfiguration kann nicht auf die Standardausgabe geschrieben werden"},
    {"MSG_CannotRead", u"%s kann nicht gelesen werden"},
    {"MSG_NothingImported", u"%s; es wurde nichts importiert"},
    {"MSG_PathMapped", u"Paths\\%s: %s ist jetzt %s"},
    {"MSG_ConfigImported", u"Konfiguration aus %s importiert"},
    {"MSG_UnknownCommand", u"unbekannter Befehl \"%s\"; siehe harbinet --help"},
    {"MSG_ConfigUsage", u"Aufruf: harbinet config show | config export DATEI | config import DATEI"},
    {"MSG_TossUsage", u"Aufruf: harbinet toss [--unprotected]"},
    {"MSG_ScanUsage", u"Aufruf: harbinet scan"},
    {"MSG_AutosendUsage", u"Aufruf: harbinet autosend"},
    {"MSG_IsDirectory", u"%s ist ein Verzeichnis; bitte eine Datei angeben"},
    {"MSG_AlreadyRunning", u"Das Profil %s ist in Benutzung: %s hält es; bitte zuerst beenden"},
    {"MSG_ProfileInUse", u"Das Profil %s ist in Benutzung: %s hält es noch"},
    {"MSG_CannotLockProfile", u"Das Profil kann nicht gesperrt werden: %s"},
    {"MSG_NoProfile", u"kein Profil in %s; führen Sie harbinet setup aus"},
    {"MSG_NoUplinkYet", u"Es ist noch kein Uplink eingerichtet; richten Sie ihn mit \"harbinet setup\" oder unter "
                        u"Optionen > Uplinks ein"},
};
const TsmlMsgLangRes Messages("THeadlessCommands", Texts);

// "-" writes the text to standard output; a file is replaced atomically, and
// through a symbolic link where the link leads.
int ConfigExport(const TProfile& profile, const std::string& file, std::ostream& out, std::ostream& err) {
  TWinRegistry registry;
  registry.Load(profile.ConfigFile());
  if (file != "-") {
    registry.Save(file);
    out << ConsoleText(Messages, "MSG_ConfigWritten", {file}) << "\n";
    return ExitDone;
  }
  if (!(out << registry.ExportText() << std::flush)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotWriteStdout"));
    return ExitFailed;
  }
  return ExitDone;
}

// "-" reads the export from standard input.
int ConfigImport(const TProfile& profile, const std::string& file, std::istream& input, std::ostream& out,
                 std::ostream& err) {
  std::error_code ec;
  if (file != "-" && std::filesystem::is_directory(file, ec)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_IsDirectory", {file}));
    return ExitFailed;
  }
  std::ifstream opened;
  if (file != "-") opened.open(file, std::ios::binary);
  std::istream& in = file == "-" ? input : opened;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || (file != "-" && !opened.is_open())) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotRead", {file}));
    return ExitFailed;
  }
  TWinRegistry registry;
  registry.Load(profile.ConfigFile());
  try {
    registry.ImportText(bytes, file);
  } catch (const ERegistryFormat& e) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NothingImported", {e.what()}));
    return ExitFailed;
  }
  const std::vector<TMappedPath> mapped = MapWindowsPaths(registry);
  registry.Save(profile.ConfigFile());
  // The profile's directories exist from now on, as after a start.
  TSettings().LoadPaths(registry, profile.ProgramDir());
  for (const TMappedPath& m : mapped)
    out << ConsoleText(Messages, "MSG_PathMapped", {m.Name, m.From, ResolveDirectory(m.To, profile.ProgramDir())})
        << "\n";
  out << ConsoleText(Messages, "MSG_ConfigImported", {file}) << "\n";
  return ExitDone;
}

// The usage error of `command`, said on `err`, found before the profile is
// touched; `setup` gets the request it makes. None when the command reads
// right so far (the commands that read their arguments against the
// configuration say the rest themselves).
std::optional<int> UsageError(const std::vector<std::string>& command, std::optional<TSetupRequest>& setup,
                              std::ostream& err) {
  const std::string& name = command[0];
  const size_t size = command.size();
  const auto refuse = [&err](const char* key) {
    ErrorLine(err, ConsoleText(Messages, key));
    return std::optional<int>(ExitUsage);
  };
  if (name == "config") {
    const bool fits = (size == 2 && command[1] == "show") ||
                      (size == 3 && (command[1] == "export" || command[1] == "import"));
    return fits ? std::nullopt : refuse("MSG_ConfigUsage");
  }
  if (name == "toss")
    return size == 1 || (size == 2 && command[1] == "--unprotected") ? std::nullopt : refuse("MSG_TossUsage");
  if (name == "scan") return size == 1 ? std::nullopt : refuse("MSG_ScanUsage");
  if (name == "autosend") return size == 1 ? std::nullopt : refuse("MSG_AutosendUsage");
  if (name == "setup") {
    setup = ParseSetupCommand({command.begin() + 1, command.end()}, err);
    return setup ? std::nullopt : std::optional<int>(ExitUsage);
  }
  const std::vector<std::string> args(command.begin() + 1, command.end());
  if (name == "area") return AreaUsageError(args, err);
  if (name == "post") return PostUsageError(args, err);
  if (name == "hatch") return HatchUsageError(args, err);
  if (name == "request") return RequestUsageError(args, err);
  if (name == "areafix") return AreafixUsageError(args, err);
  if (name == "maintain") return MaintainUsageError(args, err);
  if (name == "poll") return PollUsageError(args, err);
  if (name == "search") return SearchUsageError(args, err);
  if (name == "import-base") return ImportBaseUsageError(args, err);
  if (name == "export-base") return ExportBaseUsageError(args, err);
  if (name == "nodelist" || name == "answer") return std::nullopt;
  std::string words;
  for (const std::string& word : command) words += (words.empty() ? "" : " ") + word;
  ErrorLine(err, ConsoleText(Messages, "MSG_UnknownCommand", {words}));
  return ExitUsage;
}

// Mail for the untouched placeholder uplink would go to its example address:
// while it is the only uplink, the commands that write mail refuse.
bool RefusedForPlaceholder(TSettingsModel& model, std::ostream& err) {
  if (!HasOnlyPlaceholderUplink(model.Uplinks())) return false;
  ErrorLine(err, ConsoleText(Messages, "MSG_NoUplinkYet"));
  return true;
}

// Runs a command whose usage was checked, with the profile locked.
int RunLocked(const std::vector<std::string>& command, std::optional<TSetupRequest>& setup, const TProfile& profile,
              std::ostream& out, std::ostream& err) {
  const std::string& name = command[0];
  const std::vector<std::string> args(command.begin() + 1, command.end());
  if (name == "config" && command[1] == "export") return ConfigExport(profile, command[2], out, err);
  if (name == "config" && command[1] == "import") return ConfigImport(profile, command[2], std::cin, out, err);
  if (name == "nodelist") return RunNodelistCommand(args, profile, std::cin, out, err);

  TSettingsModel model(profile);
  model.LoadSettings();
  if (name == "config") {
    PrintConfigSummary(model, out);
    return ExitDone;
  }
  if (name == "area") return RunAreaCommand(args, model, out, err);
  if (name == "maintain") return RunMaintainCommand(args, model, out, err);
  if (name == "search") return RunSearchCommand(args, model, out, err);
  if (name == "import-base") return RunImportBaseCommand(args, model, out, err);
  if (name == "export-base") return RunExportBaseCommand(args, model, out, err);
  if (name == "setup") return RunSetupCommand(std::move(*setup), model, std::cin, out, err);
  if ((name == "post" || name == "areafix" || name == "scan" || name == "poll" || name == "hatch" ||
       name == "autosend") &&
      RefusedForPlaceholder(model, err))
    return ExitFailed;
  if (name == "post") return RunPostCommand(args, model, std::cin, out, err);
  if (name == "hatch") return RunHatchCommand(args, model, out, err);
  if (name == "request") return RunRequestCommand(args, model, out, err);
  int status = ExitFailed;
  if (name == "areafix")
    status = RunAreafixCommand(args, model, out, err);
  else if (name == "toss")
    status = RunTossCommand(model, out, err, args.size() == 1);
  else if (name == "scan")
    status = RunScanCommand(model, out, err);
  else if (name == "autosend")
    status = RunAutosendCommand(model, out, err);
  else
    status = RunPollCommand(args, model, out, err);
  model.SaveSettings();
  return status;
}

// Runs a command whose usage was checked on a profile that is there, or
// that the command may make.
int RunOnProfile(const std::vector<std::string>& command, std::optional<TSetupRequest>& setup,
                 const TProfile& profile, std::chrono::milliseconds wait, std::ostream& out, std::ostream& err) {
  THeadlessNotifier notifier(err);
  TInstalledNotifier installed(notifier);
  // The desktop program holds the profile for its whole run: no waiting.
  if (TInstanceLock::Held(profile.DesktopLockFile())) {
    ErrorLine(err, ConsoleText(Messages, "MSG_AlreadyRunning", {profile.ConfigDir.string(), ProfileHolderText(profile)}));
    return ExitRunning;
  }
  try {
    // The answering side holds the profile only while its sessions run.
    if (command[0] == "answer")
      return RunAnswerCommand({command.begin() + 1, command.end()}, profile, wait, out, err);
    TInstanceLock lock;
    switch (TakeProfile(lock, profile, wait, {}, CommandHolder(command[0]), err)) {
      case TInstanceLock::TResult::Acquired:
        break;
      case TInstanceLock::TResult::AlreadyRunning:
        ErrorLine(err, ConsoleText(Messages, "MSG_ProfileInUse", {profile.ConfigDir.string(), ProfileHolderText(profile)}));
        return ExitRunning;
      case TInstanceLock::TResult::Failed:
        ErrorLine(err, ConsoleText(Messages, "MSG_CannotLockProfile", {lock.ErrorText()}));
        return ExitFailed;
    }
    StoreFirstLanguage(profile);
    return RunLocked(command, setup, profile, out, err);
  } catch (const EDataInUse& e) {
    ErrorLine(err, Utf16ToUtf8(DataInUseText(e)));
    return ExitRunning;
  } catch (const std::exception& e) {
    ErrorLine(err, e.what());
    return ExitFailed;
  }
}
}  // namespace

int RunHeadlessCommand(const std::vector<std::string>& command, const TProfile& profile,
                       std::chrono::milliseconds wait, std::ostream& out, std::ostream& err) {
  std::optional<TSetupRequest> setup;
  if (const std::optional<int> usage = UsageError(command, setup, err)) return *usage;
  if (ProfileExists(profile)) return RunOnProfile(command, setup, profile, wait, out, err);
  const bool makesProfile = command[0] == "setup" || (command[0] == "config" && command[1] == "import");
  if (!makesProfile) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoProfile", {profile.ConfigDir.string()}));
    return ExitUsage;
  }
  // A new profile that the command could not finish leaves nothing behind.
  TNewProfileUndo undo(profile);
  const int status = RunOnProfile(command, setup, profile, wait, out, err);
  if (status == ExitDone) undo.Keep();
  return status;
}
