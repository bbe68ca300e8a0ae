#include "app/Program.h"

#include <filesystem>
#include <iostream>
#include <ctime>
#include <system_error>

#include "app/CommandLine.h"
#include "app/DesktopProgram.h"
#include "app/HeadlessCommands.h"
#include "core/Profile.h"
#include "msgbase/model/MsgSerial.h"

namespace fs = std::filesystem;

namespace {
// Read-only data that comes with the program: beside an installed binary in
// ../share/harbinet, else (running from the build tree) the source's data/.
fs::path InstallDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path().parent_path() / "share" / "harbinet";
    if (fs::is_directory(installed, ec)) return installed;
  }
  return HARBINET_SOURCE_DATA_DIR;
}
// The serials of this run's MSGIDs start from the local start time.
void StartSerials() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  InitSerial(SerialBase(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
}
}  // namespace

int RunProgram(int argc, char** argv) {
  TCommandLine line = TCommandLine::Parse(argc, argv);
  if (!line.Error.empty()) {
    std::cerr << "harbinet: " << line.Error << "; see harbinet --help\n";
    return 2;
  }
  if (line.Help) {
    std::cout << UsageText();
    return 0;
  }
  if (line.Version) {
    std::cout << "harbinet " << HARBINET_VERSION << "\n";
    return 0;
  }
  StartSerials();
  TProfile profile = TProfile::Locate(line.Home, InstallDir());
  if (!line.Command.empty()) return RunHeadlessCommand(line.Command, profile, std::cout, std::cerr);
  return RunDesktopProgram(line, profile, argv[0]);
}
