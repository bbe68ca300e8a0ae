#include "app/HeadlessCommands.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/AreaCommands.h"
#include "app/HeadlessNotifier.h"
#include "app/SettingsModel.h"
#include "app/TossCommand.h"
#include "core/DataLock.h"
#include "core/InstanceLock.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"

namespace {
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitRunning = 3;

// "-" writes the text to standard output; a file is replaced atomically, and
// through a symbolic link where the link leads.
int ConfigExport(const TProfile& profile, const std::string& file, std::ostream& out, std::ostream& err) {
  TWinRegistry registry;
  registry.Load(profile.ConfigFile());
  if (file != "-") {
    registry.Save(file);
    out << "configuration written to " << file << "\n";
    return ExitDone;
  }
  if (!(out << registry.ExportText() << std::flush)) {
    err << "harbinet: cannot write the configuration to standard output\n";
    return ExitFailed;
  }
  return ExitDone;
}

int ConfigImport(const TProfile& profile, const std::string& file, std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "harbinet: cannot read " << file << "\n";
    return ExitFailed;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TWinRegistry registry;
  registry.Load(profile.ConfigFile());
  try {
    registry.ImportText(bytes, file);
  } catch (const ERegistryFormat& e) {
    err << "harbinet: " << e.what() << "; nothing was imported\n";
    return ExitFailed;
  }
  const std::vector<TMappedPath> mapped = MapWindowsPaths(registry);
  registry.Save(profile.ConfigFile());
  for (const TMappedPath& m : mapped)
    out << "Paths\\" << m.Name << ": " << m.From << " is now " << ResolveDirectory(m.To, profile.ProgramDir()) << "\n";
  out << "configuration imported from " << file << "\n";
  return ExitDone;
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
  if (command.size() == 1 && command[0] == "toss") {
    TSettingsModel model(profile);
    model.LoadSettings();
    int status = RunTossCommand(model, out, err);
    model.SaveSettings();
    return status;
  }
  err << "harbinet: unknown command \"";
  for (size_t i = 0; i < command.size(); ++i) err << (i ? " " : "") << command[i];
  err << "\"; see harbinet --help\n";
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
      err << "harbinet: Harbinet is already running with the profile " << profile.ConfigDir.string()
          << "; close it first\n";
      return ExitRunning;
    case TInstanceLock::TResult::Failed:
      err << "harbinet: cannot lock the profile: " << lock.ErrorText() << "\n";
      return ExitFailed;
  }
  try {
    return RunLocked(command, profile, out, err);
  } catch (const EDataInUse& e) {
    err << "harbinet: " << e.what() << "\n";
    return ExitRunning;
  } catch (const std::exception& e) {
    err << "harbinet: " << e.what() << "\n";
    return ExitFailed;
  }
}
