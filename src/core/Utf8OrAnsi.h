#pragma once
// Texts that may come from a Windows system: a configuration export keeps
// its strings in the ANSI code page (Windows-1252), this system keeps them
// in UTF-8. Valid UTF-8 is taken as it is; anything else is read as
// Windows-1252, where every byte is a character, so nothing is lost.
#include <string>
#include <string_view>

std::u16string Utf8OrAnsiToUtf16(std::string_view bytes);
// The same text as UTF-8.
std::string Utf8OrAnsi(std::string_view bytes);
