// UTF-8 <-> UTF-16. Malformed UTF-8 (each maximal ill-formed subsequence) and
// lone surrogates become U+FFFD, so every input converts.
#include "core/TextHelpers.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character at `pos` and advances past it (or past the ill-formed
// bytes it replaces).
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // A byte below 0x80 is one ASCII character.
  unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  size_t count;
  char32_t cp;
  // The lead byte narrows the range allowed for the second byte, which rejects overlong forms,
  // surrogates and anything above U+10FFFF at the first continuation byte.
  unsigned char low = 0x80, high = 0xBF;  // valid range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return Replacement;
  }
  for (size_t i = 0; i < count; ++i) {
    // `pos` stays after the bytes accepted so far, so an ill-formed prefix becomes a single
    // U+FFFD. For E2 82 41, E2 82 is replaced and 41 is decoded afresh as "A".
    if (pos >= s.size()) return Replacement;
    unsigned char c = byte(pos);
    if (i == 0 ? (c < low || c > high) : !IsContinuation(c)) return Replacement;
    // For E2 82 AC: cp starts at 2, becomes 0x82 after 82, then 0x20AC after AC.
    cp = (cp << 6) | (c & 0x3F);
    ++pos;
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Each UTF-8 byte yields at most one UTF-16 unit, so the input size is enough.
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = DecodeUtf8(s, pos);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // For U+1F600, 0xF600 remains; 0xF600>>10 is 0x3D and 0xF600&0x3FF is 0x200, giving D83D
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // Only a high surrogate directly followed by a low one combines; any other surrogate is alone
    // and becomes U+FFFD.
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, Replacement);
    } else {
      // A unit outside the surrogate range is its own code point, below 0x10000, so AppendUtf8
      // writes one to three bytes.
      AppendUtf8(out, c);
    }
  }
  return out;
}
