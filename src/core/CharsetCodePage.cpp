/*
 * Decodes by direct table lookup and encodes by binary search in the sorted reverse table.
 */
#include "core/CharsetCodePage.h"

#include <iterator>

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

unsigned char TSingleByteCodePage::FromWide(char16_t wide) const {
  auto after = std::upper_bound(reverse_.begin(), reverse_.end(), wide,
                                [](char16_t w, const TReverseEntry& e) { return w < e.wide; });
  // upper_bound finds the first entry past `wide`, so the entry before it is the highest byte for
  // `wide`, if it matches at all.
  if (after == reverse_.begin() || std::prev(after)->wide != wide)
    return '?';
  return std::prev(after)->byte;
}

std::u16string TSingleByteCodePage::Decode(std::string_view bytes) const {
  std::u16string text;
  text.reserve(bytes.size());
  for (char b : bytes)
    text.push_back(toWide_[static_cast<unsigned char>(b)]);
  return text;
}

std::string TSingleByteCodePage::Encode(std::u16string_view text) const {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A valid pair encodes one character above U+FFFF, which no table holds, so it gives a single
    // '?'; a lone surrogate goes through FromWide.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      bytes.push_back('?');
      ++i;
      continue;
    }
    bytes.push_back(static_cast<char>(FromWide(text[i])));
  }
  return bytes;
}
