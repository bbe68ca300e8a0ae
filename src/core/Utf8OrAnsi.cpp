#include "core/Utf8OrAnsi.h"

#include "core/CodePages.h"
#include "core/TextHelpers.h"

std::u16string Utf8OrAnsiToUtf16(std::string_view bytes) {
  std::u16string wide = Utf8ToUtf16(bytes);
  if (Utf16ToUtf8(wide) == bytes) return wide;
  std::u16string ansi;
  ansi.reserve(bytes.size());
  for (char c : bytes) ansi.push_back(Cp1252Unicode[static_cast<unsigned char>(c)]);
  return ansi;
}

std::string Utf8OrAnsi(std::string_view bytes) { return Utf16ToUtf8(Utf8OrAnsiToUtf16(bytes)); }
