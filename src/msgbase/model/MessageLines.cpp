#include "msgbase/model/MessageLines.h"

std::vector<TMessageLine> SplitCrLines(std::string_view text) {
  std::vector<TMessageLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    size_t endLength = (cr + 1 < text.size() && text[cr + 1] == '\n') ? 2 : 1;
    lines.push_back({text.substr(pos, cr - pos), text.substr(cr, endLength)});
    pos = cr + endLength;
  }
  return lines;
}

std::vector<std::string_view> SplitAnyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, brk - pos));
    pos = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
