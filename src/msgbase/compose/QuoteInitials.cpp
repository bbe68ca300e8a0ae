#include "msgbase/compose/QuoteInitials.h"

std::u16string QuoteInitialsPrefix(std::u16string_view name) {
  std::u16string prefix = u" ";
  size_t initials = 0;
  bool inWord = false;
  for (size_t i = 0; i < name.size() && initials < MaxQuoteInitials; ++i) {
    char16_t c = name[i];
    if (c <= u' ') {
      inWord = false;
      continue;
    }
    if (inWord) continue;
    inWord = true;
    ++initials;
    prefix += c;
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size();
    if (pair) prefix += name[++i];
  }
  return prefix + u"> ";
}
