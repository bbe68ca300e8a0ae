#include "app/DesktopHandOver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/ConsoleText.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_CannotStartDesktop", u"Das Programmfenster (%s) kann nicht gestartet werden: %s"},
};
const TsmlMsgLangRes Messages("TDesktopHandOver", Texts);

constexpr const char* DesktopProgramName = "harbinet-desktop";
}  // namespace

int HandOverToDesktop(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path desktop = ec ? std::filesystem::path(DesktopProgramName)
                                           : self.parent_path() / DesktopProgramName;
  ::execv(desktop.c_str(), argv);
  const std::string reason = std::strerror(errno);
  ErrorLine(std::cerr, ConsoleText(Messages, "MSG_CannotStartDesktop", {desktop.string(), reason}));
  return 1;
}
