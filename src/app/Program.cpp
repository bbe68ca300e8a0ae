#include "app/Program.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/CommandLine.h"
#include "app/DesktopProgram.h"
#include "app/HeadlessCommands.h"
#include "core/Profile.h"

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
  TProfile profile = TProfile::Locate(line.Home, InstallDir());
  if (!line.Command.empty()) return RunHeadlessCommand(line.Command, profile, std::cout, std::cerr);
  return RunDesktopProgram(line, profile, argv[0]);
}
