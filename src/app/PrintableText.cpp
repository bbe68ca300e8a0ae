#include "app/PrintableText.h"

#include "core/TextHelpers.h"

std::string PrintableText(std::u16string_view text, bool keepTabs) {
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text) {
    if ((c < 0x20 && !(keepTabs && c == u'\t')) || c == 0x7F) {
      shown += u'^';
      shown += static_cast<char16_t>(c ^ 0x40);
    } else {
      shown += c;
    }
  }
  return Utf16ToUtf8(shown);
}
