#include "app/PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/ConsoleText.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_AskSession", u"Sessionpasswort:"},
    {"MSG_AskPacket", u"Paketpasswort:"},
    {"MSG_AskAreaFix", u"AreaFix-Passwort:"},
};
const TsmlMsgLangRes Messages("TPasswordInput", Texts);

// The passwords in their order, each filled from the next line of `in`.
void ReadLines(std::istream& in, TSetupPasswords& passwords) {
  std::string bytes(MaxPasswordInput, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(bytes);
  for (std::string* field : {&passwords.Session, &passwords.Packet, &passwords.AreaFix}) {
    if (!std::getline(lines, *field)) break;
    if (field->ends_with('\r')) field->pop_back();
  }
}

// One line from the terminal with its echo off; the echo comes back
// whatever happens.
std::string AskWithoutEcho(std::istream& in, std::ostream& prompts, std::string_view key) {
  prompts << ConsoleText(Messages, key) << " " << std::flush;
  termios saved{};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  std::getline(in, line);
  if (line.size() > MaxPasswordInput) line.resize(MaxPasswordInput);
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  prompts << "\n";
  return line;
}
}  // namespace

bool ReadSetupPasswords(const std::optional<std::string>& file, std::istream& in, std::ostream& prompts,
                        TSetupPasswords& passwords) {
  if (file) {
    std::error_code ec;
    if (std::filesystem::is_directory(*file, ec)) return false;
    std::ifstream stream(*file, std::ios::binary);
    if (!stream) return false;
    ReadLines(stream, passwords);
    return !stream.bad();
  }
  if (!::isatty(STDIN_FILENO)) {
    ReadLines(in, passwords);
    return true;
  }
  passwords.Session = AskWithoutEcho(in, prompts, "MSG_AskSession");
  passwords.Packet = AskWithoutEcho(in, prompts, "MSG_AskPacket");
  passwords.AreaFix = AskWithoutEcho(in, prompts, "MSG_AskAreaFix");
  return true;
}
