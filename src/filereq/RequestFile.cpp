#include "filereq/RequestFile.h"

#include "core/TextHelpers.h"

namespace {
// Control characters (line ends among them) separate words like blanks.
std::string ControlsAsBlanks(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return line;
}
}  // namespace

std::string RequestFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::string rest = ControlsAsBlanks(line), name, password;
    ExtractParam(rest, name);
    ExtractParam(rest, password);
    if (name.empty()) continue;
    text += name;
    if (password.starts_with('!')) text += " " + password;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> RequestLinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, end);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}
