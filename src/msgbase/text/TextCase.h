#pragma once
// Case folding of wide text for comparisons that ignore case, independent of
// the process locale. UpperChar covers ASCII, Latin-1 and the basic Cyrillic
// letters, the scripts of the supported message character sets. FoldText is
// Unicode case folding for the Latin, Greek, Cyrillic and Armenian scripts,
// with the full folding of sharp s ("ß" and "ẞ" fold to "ss"), so that two
// texts that differ only in case fold to the same text.
#include <string>
#include <string_view>

char16_t UpperChar(char16_t c);
std::u16string UpperText(std::u16string_view text);
// The simple case folding of one character (lower case for the scripts
// above); sharp s stays itself here, FoldText spells it "ss".
char16_t FoldChar(char16_t c);
std::u16string FoldText(std::u16string_view text);
// Folds `text` into `out` (replacing what it held), reusing its storage.
void FoldTextInto(std::u16string_view text, std::u16string& out);
// Without leading and trailing blanks (code 32 and below).
std::u16string_view TrimText(std::u16string_view text);
