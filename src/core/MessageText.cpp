// Helpers over message texts: CR-terminated lines, control-A kludge lines and
// the origin line.
#include <algorithm>
#include <cstring>

#include "core/TextHelpers.h"

namespace {

// The text up to its first NUL: message buffers may carry a terminating zero.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

bool IsTabOrSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Copies up to the first CR or the terminating NUL, whichever comes first; a text without a CR
// gives the whole text.
std::string FirstLine(const char* p) { return std::string(p, std::strcspn(p, "\r")); }

const char* NextLine(const char* p) {
  const char* cr = std::strchr(p, '\r');
  if (cr == nullptr) return p + std::strlen(p);
  // A CR followed by LF counts as one line break; with no CR left the result points at the
  // terminating NUL.
  return cr[1] == '\n' ? cr + 2 : cr + 1;
}

std::string GetKludge(std::string_view text, std::string_view name, std::string_view def) {
  text = UpToZero(text);
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = std::min(text.find('\r', lineStart), text.size());
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // Kludge lines start with control-A; the first matching line wins, so a later duplicate of the
    // same kludge is never read.
    if (!line.empty() && line[0] == '\x01' && StartsWith(name, line.substr(1))) {
      // The value starts right after the name; an optional colon and the blanks around the value
      // are dropped, so "\x01PID: abc 1 " under name "PID" gives "abc 1".
      std::string_view value = line.substr(1 + name.size());
      if (!value.empty() && value[0] == ':') value.remove_prefix(1);
      while (!value.empty() && IsTabOrSpace(value.front())) value.remove_prefix(1);
      while (!value.empty() && IsTabOrSpace(value.back())) value.remove_suffix(1);
      return std::string(value);
    }
    lineStart = lineEnd + 1;
    // Lines may end in CR or CRLF; the LF of a pair is skipped so it never starts the next line.
    if (lineStart < text.size() && text[lineStart] == '\n') ++lineStart;
  }
  return std::string(def);
}

std::string GetOriginLine(std::string_view text) {
  text = UpToZero(text);
  size_t start = RPos(OriginPrefix, text);
  // RPos is treated as giving a one-based position, with 0 meaning the prefix is absent, hence
  // start - 1 below.
  if (start == 0) return std::string();
  size_t cr = text.find('\r', start - 1);
  if (cr == std::string_view::npos) return std::string();
  // The result runs from the last origin prefix up to its CR, which is excluded; with no CR after
  // it the result is empty.
  return std::string(text.substr(start - 1, cr - start + 1));
}
