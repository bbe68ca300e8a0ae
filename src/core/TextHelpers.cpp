/*
 * Position, replace, trim and split helpers over raw byte strings and UTF-16 strings. Positions
 * come back 1-based, with 0 for not found. Two templates give the narrow and wide versions of
 * Abbreviate and ReplaceFirst the same behaviour, and IsControlOrBlank supplies the one blank test
 * that both trims use.
 */
#include "core/TextHelpers.h"

namespace {

// Compares as unsigned, so bytes of 0x80 and above count as text; NUL and codes 1 to 32 count as
// blanks.
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) < 33; }

template <typename Str, typename View>
Str AbbreviateText(View s, size_t n, View dots) {
  if (s.size() <= n) return Str(s);
  // Keeps n-3 characters plus the dots: with n=10, a 15-character text gives its first 7
  // characters and "...". With n of 3 or less no character is kept, and the result is just the
  // dots.
  return Str(s.substr(0, n > 3 ? n - 3 : 0)) + Str(dots);
}

template <typename Str, typename View>
bool ReplaceFirstText(Str& s, View find, View repl) {
  // Without this guard an empty `find` would match at position 0 and insert `repl` in front.
  if (find.empty()) return false;
  size_t pos = s.find(find);
  if (pos == Str::npos) return false;
  s.replace(pos, find.size(), repl);
  return true;
}

}  // namespace

size_t RPos(std::string_view sub, std::string_view s) {
  // rfind gives a 0-based position, so one is added: RPos("/", "a/b/c") finds 3 and returns 4.
  if (sub.empty()) return 0;
  size_t pos = s.rfind(sub);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string ReplaceChar(std::string_view s, char a, char b) {
  std::string result(s);
  for (char& c : result)
    if (c == a) c = b;
  return result;
}

bool StartsWith(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWith(std::string_view prefix, const char* zeroTerminated) {
  // Stops at the terminator, so a C string shorter than the prefix fails there instead of being
  // read past its end; an empty prefix is always true.
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (zeroTerminated[i] == '\0' || zeroTerminated[i] != prefix[i]) return false;
  }
  return true;
}

std::vector<std::string> SplitCommaList(std::string_view s) {
  std::vector<std::string> items;
  do {
    // Searching from 1 puts a comma at the very start into the item: ",a,b" gives ",a" and "b",
    // and "a,,b" gives "a" and ",b". A trailing comma adds no item, and an empty input still
    // yields one empty item because of the do-while.
    size_t comma = s.find(',', 1);  // an item is never empty
    items.emplace_back(s.substr(0, comma));
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
  } while (!s.empty());
  return items;
}

std::string IncludeBackslash(std::string_view s) {
  std::string result(s);
  // An empty value stays empty and gets no backslash.
  if (!result.empty() && result.back() != '\\') result += '\\';
  return result;
}

std::string Abbreviate(std::string_view s, size_t n) {
  return AbbreviateText<std::string, std::string_view>(s, n, "...");
}

std::u16string Abbreviate(std::u16string_view s, size_t n) {
  return AbbreviateText<std::u16string, std::u16string_view>(s, n, u"...");
}

bool ReplaceFirst(std::string& s, std::string_view find, std::string_view repl) {
  return ReplaceFirstText(s, find, repl);
}

bool ReplaceFirst(std::u16string& s, std::u16string_view find, std::u16string_view repl) {
  return ReplaceFirstText(s, find, repl);
}

std::u16string ReplaceAll(std::u16string_view s, std::u16string_view find, std::u16string_view repl) {
  // An empty `find` would match at every position and never advance, so the text comes back
  // unchanged; the same happens when `find` equals `repl`.
  if (s.empty() || find.empty() || find == repl) return std::u16string(s);
  std::u16string result;
  size_t start = 0;
  // Each search resumes after the replaced match, so matches never overlap and `repl` is never
  // searched again: "aaa" with "aa" becomes `repl` followed by "a".
  for (size_t pos = s.find(find); pos != std::u16string_view::npos; pos = s.find(find, start)) {
    result.append(s.substr(start, pos - start)).append(repl);
    start = pos + find.size();
  }
  result.append(s.substr(start));
  return result;
}

size_t PosCharN(char c, const char* p, long n) {
  // Scans until `n` bytes or a NUL, whichever comes first; a negative `n` leaves only the NUL as
  // the limit.
  for (long i = 0; (n < 0 || i < n) && p[i] != '\0'; ++i)
    if (p[i] == c) return static_cast<size_t>(i) + 1;
  return 0;
}

size_t WPosEx(std::u16string_view sub, std::u16string_view s, size_t from) {
  if (sub.empty() || from == 0 || from > s.size()) return 0;
  // Converts the 1-based `from` to 0-based: WPosEx(u"b", u"abcb", 3) searches from index 2, finds
  // 3 and returns 4.
  size_t pos = s.find(sub, from - 1);
  return pos == std::u16string_view::npos ? 0 : pos + 1;
}

std::string TrimRightCtl(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && IsControlOrBlank(s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

std::string TrimLeftCtl(std::string_view s) {
  size_t start = 0;
  while (start + 1 < s.size() && IsControlOrBlank(s[start])) ++start;
  return std::string(s.substr(start));
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string AsciiLower(std::string s) {
  // Only A to Z change, so the bytes of UTF-8 sequences (all 0x80 and above) pass untouched.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
