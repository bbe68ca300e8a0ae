#pragma once
// Case folding of wide text for comparisons that ignore case: ASCII,
// Latin-1 and the basic Cyrillic letters, the scripts of the supported
// message character sets. Independent of the process locale.
#include <string>
#include <string_view>

char16_t UpperChar(char16_t c);
std::u16string UpperText(std::u16string_view text);
// Without leading and trailing blanks (code 32 and below).
std::u16string_view TrimText(std::u16string_view text);
