#include "msgbase/text/TextCase.h"

namespace {
bool Between(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

// In a block where upper and lower case letters alternate, the capital is
// the one whose code has the parity `upperParity`.
char16_t FoldPair(char16_t c, unsigned upperParity) {
  return (c & 1U) == upperParity ? static_cast<char16_t>(c + 1) : c;
}

bool IsSharpS(char16_t c) { return c == 0xDF || c == 0x1E9E; }
}  // namespace

char16_t UpperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0xE0) return c;
  if (c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

std::u16string UpperText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

char16_t FoldChar(char16_t c) {
  if (c < 0x80) return Between(c, u'A', u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
    return Between(c, 0xC0, 0xDE) && c != 0xD7 ? static_cast<char16_t>(c + 0x20) : c;
  }
  // Latin Extended-A.
  if (c < 0x180) {
    if (c == 0x130) return u'i';  // capital I with dot above
    if (c == 0x131 || c == 0x138 || c == 0x149) return c;
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return u's';
    if (Between(c, 0x139, 0x148) || Between(c, 0x179, 0x17E)) return FoldPair(c, 1);
    return FoldPair(c, 0);
  }
  // Greek.
  if (Between(c, 0x370, 0x3FF)) {
    if (Between(c, 0x391, 0x3AB) && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
    if (c == 0x386) return 0x3AC;
    if (Between(c, 0x388, 0x38A)) return static_cast<char16_t>(c + 0x25);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 0x3F);
    if (c == 0x3C2) return 0x3C3;  // final sigma
    return c;
  }
  // Cyrillic and Cyrillic Supplement.
  if (Between(c, 0x400, 0x40F)) return static_cast<char16_t>(c + 0x50);
  if (Between(c, 0x410, 0x42F)) return static_cast<char16_t>(c + 0x20);
  if (Between(c, 0x460, 0x481) || Between(c, 0x48A, 0x4BF) || Between(c, 0x4D0, 0x52F)) return FoldPair(c, 0);
  if (c == 0x4C0) return 0x4CF;
  if (Between(c, 0x4C1, 0x4CE)) return FoldPair(c, 1);
  // Armenian.
  if (Between(c, 0x531, 0x556)) return static_cast<char16_t>(c + 0x30);
  // Latin Extended Additional.
  if (Between(c, 0x1E00, 0x1E95) || Between(c, 0x1EA0, 0x1EFF)) return FoldPair(c, 0);
  return c;
}

void FoldTextInto(std::u16string_view text, std::u16string& out) {
  // Written in place into a buffer that only grows: a search folds every
  // message text, most of it ASCII.
  out.resize(text.size());
  size_t n = 0;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out[n++] = Between(c, u'A', u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    } else if (IsSharpS(c)) {
      out.resize(out.size() + 1);
      out[n++] = u's';
      out[n++] = u's';
    } else {
      out[n++] = FoldChar(c);
    }
  }
  out.resize(n);
}

std::u16string FoldText(std::u16string_view text) {
  std::u16string out;
  FoldTextInto(text, out);
  return out;
}

std::u16string_view TrimText(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}
