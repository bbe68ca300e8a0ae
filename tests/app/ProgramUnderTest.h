#pragma once
// The program under test. Tests compare its lines with the built-in
// (German) texts, so its runs speak the built-in language whatever the
// locale the tests run in.
#include <string>

inline const std::string Program = HARBINET_BINARY;
inline const std::string BuiltInTexts = "HARBINET_LANG=Deutsch";
