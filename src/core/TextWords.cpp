// Word scanning over blank-separated texts: skipping, word-wrap cuts and
// extracting words and (quoted) parameters.
#include "core/TextHelpers.h"

namespace {

// Maps both character types to unsigned codes, so bytes from 0x80 up count as word characters, not
// as negative values.
unsigned Code(char c) { return static_cast<unsigned char>(c); }
unsigned Code(char16_t c) { return c; }

template <typename Ch>
bool IsBlank(Ch c) {
  // NUL is neither blank nor a word character, so every pointer scan stops at the terminator.
  return Code(c) >= 1 && Code(c) <= 32;
}

template <typename Ch>
bool IsWordChar(Ch c) {
  return Code(c) > 32;
}

template <typename Ch>
void SkipBlanksIn(const Ch*& p) {
  while (IsBlank(*p)) ++p;
}

template <typename Ch>
void SkipWordIn(const Ch*& p) {
  // Skips leading blanks first, so one call moves the pointer past any blanks and then one word.
  SkipBlanksIn(p);
  while (IsWordChar(*p)) ++p;
}

template <typename Str>
void CutAtWordIn(Str& s, size_t width, Str& head) {
  if (s.size() <= width) {
    head = s;
    s.clear();
    return;
  }
  // Working on c_str makes the scan stop at the terminating NUL.
  const auto* start = s.c_str();
  const auto* wordEnd = start;
  for (;;) {
    const auto* next = wordEnd;
    SkipWordIn(next);
    // The loop ends when no word is left (the pointer did not move) or when the next word would
    // cross `width`. For "ab cd ef" with width 5, the ends are 2, then 5, then 8, which is over 5,
    // so `head` is "ab cd".
    if (next == wordEnd || static_cast<size_t>(next - start) > width) break;
    wordEnd = next;
  }
  if (wordEnd == start) {
    // No word fits: cut hard. At least one character goes, so a caller that
    // cuts until the text is empty always ends.
    size_t cut = width > 0 ? width : 1;
    head = s.substr(0, cut);
    s.erase(0, cut);
    return;
  }
  const auto* rest = wordEnd;
  // The blanks after the last fitting word are dropped, so the remaining text does not begin with
  // them; in the example `s` becomes "ef".
  SkipBlanksIn(rest);
  head = s.substr(0, static_cast<size_t>(wordEnd - start));
  s.erase(0, static_cast<size_t>(rest - start));
}

// Length of the leading blanks of `s` (blanks only; a NUL ends them).
size_t BlanksLength(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && IsBlank(s[n])) ++n;
  return n;
}

}  // namespace

void SkipBlanks(const char*& p) { SkipBlanksIn(p); }
void SkipBlanks(const char16_t*& p) { SkipBlanksIn(p); }
void SkipWord(const char*& p) { SkipWordIn(p); }
void SkipWord(const char16_t*& p) { SkipWordIn(p); }

void CutAtWord(std::string& s, size_t width, std::string& head) { CutAtWordIn(s, width, head); }

void CutAtWord(std::u16string& s, size_t width, std::u16string& head) { CutAtWordIn(s, width, head); }

std::u16string FirstWord(std::u16string_view s) {
  size_t start = 0;
  while (start < s.size() && !IsWordChar(s[start])) ++start;
  size_t end = start;
  while (end < s.size() && IsWordChar(s[end])) ++end;
  return std::u16string(s.substr(start, end - start));
}

void ExtractWord(std::string& s, std::string& w) {
  size_t start = BlanksLength(s);
  size_t end = start;
  while (end < s.size() && IsWordChar(s[end])) ++end;
  w = s.substr(start, end - start);
  // Only the blanks before the word are removed with it; the blanks after it stay, and the next
  // call skips them.
  s.erase(0, end);
}

void ExtractParam(std::string& s, std::string& w) {
  size_t start = BlanksLength(s);
  char quote = start < s.size() ? s[start] : '\0';
  if (quote != '"' && quote != '\x7f') {
    ExtractWord(s, w);
    return;
  }
  // With no closing quote, the rest of the text is the parameter. For `  "a b" c`, `w` is "a b"
  // and `s` becomes " c".
  size_t close = s.find(quote, start + 1);
  if (close == std::string::npos) {
    w = s.substr(start + 1);
    s.clear();
  } else {
    w = s.substr(start + 1, close - start - 1);
    s.erase(0, close + 1);
  }
}
