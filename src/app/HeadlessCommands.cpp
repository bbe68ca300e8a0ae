#include "app/HeadlessCommands.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>

#include "app/AnswerCommand.h"
#include "app/AreaCommands.h"
#include "app/AreafixCommand.h"
#include "app/ConsoleText.h"
#include "app/HeadlessNotifier.h"
#include "app/LanguageChoice.h"
#include "app/NodelistCommands.h"
#include "app/PlaceholderUplink.h"
#include "app/PollCommand.h"
#include "app/PostCommand.h"
#include "app/SettingsModel.h"
#include "app/ScanCommand.h"
#include "app/TossCommand.h"
#include "core/DataLock.h"
#include "core/InstanceLock.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"

namespace {
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitRunning = 3;

const TMsgText Texts[] = {
    {"MSG_ConfigWritten", u"Konfiguration nach %s geschrieben"},
    {"MSG_CannotWriteStdout", u"Die Konfiguration kann nicht auf die Standardausgabe geschrieben werden"},
    {"MSG_CannotRead", u"%s kann nicht gelesen werden"},
    {"MSG_NothingImported", u"%s; es wurde nichts importiert"},
    {"MSG_PathMapped", u"Paths\\%s: %s ist jetzt %s"},
    {"MSG_ConfigImported", u"Konfiguration aus %s importiert"},
    {"MSG_UnknownCommand", u"unbekannter Befehl \"%s\"; siehe harbinet --help"},
    {"MSG_AlreadyRunning", u"Harbinet läuft bereits mit dem Profil %s; bitte zuerst beenden"},
    {"MSG_CannotLockProfile", u"Das Profil kann nicht gesperrt werden: %s"},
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

int ConfigImport(const TProfile& profile, const std::string& file, std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotRead", {file}));
    return ExitFailed;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// Mail for the untouched placeholder uplink would go to its example address:
// while it is the only uplink, the commands that write mail refuse.
bool RefusedForPlaceholder(TSettingsModel& model, std::ostream& err) {
  if (!HasOnlyPlaceholderUplink(model.Uplinks())) return false;
  ErrorLine(err, ConsoleText(Messages, "MSG_NoUplinkYet"));
  return true;
}

int RunLocked(const std::vector<std::string>& command, const TProfile& profile, std::ostream& out,
              std::ostream& err) {
  if (command.size() == 3 && command[0] == "config" && command[1] == "export")
    return ConfigExport(profile, command[2], out, err);
  if (command.size() == 3 && command[0] == "config" && command[1] == "import")
    return ConfigImport(profile, command[2], out, err);
  if (!command.empty() && command[0] == "area") {
    TSettingsModel model(profile);
    model.LoadSettings();
    return RunAreaCommand({command.begin() + 1, command.end()}, model, out, err);
  }
  if (!command.empty() && command[0] == "post") {
    TSettingsModel model(profile);
    model.LoadSettings();
    if (RefusedForPlaceholder(model, err)) return ExitFailed;
    return RunPostCommand({command.begin() + 1, command.end()}, model, std::cin, out, err);
  }
  if (!command.empty() && command[0] == "areafix") {
    TSettingsModel model(profile);
    model.LoadSettings();
    if (RefusedForPlaceholder(model, err)) return ExitFailed;
    int status = RunAreafixCommand({command.begin() + 1, command.end()}, model, out, err);
    model.SaveSettings();
    return status;
  }
  if (!command.empty() && command[0] == "nodelist")
    return RunNodelistCommand({command.begin() + 1, command.end()}, profile, std::cin, out, err);
  if (command.size() == 1 && command[0] == "toss") {
    TSettingsModel model(profile);
    model.LoadSettings();
    int status = RunTossCommand(model, out, err);
    model.SaveSettings();
    return status;
  }
  if (command.size() == 1 && command[0] == "scan") {
    TSettingsModel model(profile);
    model.LoadSettings();
    if (RefusedForPlaceholder(model, err)) return ExitFailed;
    int status = RunScanCommand(model, out, err);
    model.SaveSettings();
    return status;
  }
  if (!command.empty() && (command[0] == "poll" || command[0] == "answer")) {
    TSettingsModel model(profile);
    model.LoadSettings();
    const std::vector<std::string> args(command.begin() + 1, command.end());
    int status = command[0] == "poll" ? RunPollCommand(args, model, out, err) : RunAnswerCommand(args, model, out, err);
    model.SaveSettings();
    return status;
  }
  std::string words;
  for (const std::string& word : command) words += (words.empty() ? "" : " ") + word;
  ErrorLine(err, ConsoleText(Messages, "MSG_UnknownCommand", {words}));
  return ExitUsage;
}
}  // namespace

int RunHeadlessCommand(const std::vector<std::string>& command, const TProfile& profile,
                       std::ostream& out, std::ostream& err) {
  THeadlessNotifier notifier(err);
  TInstalledNotifier installed(notifier);
  TInstanceLock lock;
  switch (lock.Acquire(profile.LockFile())) {
    case TInstanceLock::TResult::Acquired:
      break;
    case TInstanceLock::TResult::AlreadyRunning:
      ErrorLine(err, ConsoleText(Messages, "MSG_AlreadyRunning", {profile.ConfigDir.string()}));
      return ExitRunning;
    case TInstanceLock::TResult::Failed:
      ErrorLine(err, ConsoleText(Messages, "MSG_CannotLockProfile", {lock.ErrorText()}));
      return ExitFailed;
  }
  try {
    StoreFirstLanguage(profile);
    return RunLocked(command, profile, out, err);
  } catch (const EDataInUse& e) {
    ErrorLine(err, Utf16ToUtf8(DataInUseText(e)));
    return ExitRunning;
  } catch (const std::exception& e) {
    ErrorLine(err, e.what());
    return ExitFailed;
  }
}
