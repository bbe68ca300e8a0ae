#pragma once
// How a line of the editor's text is stored in an area: the area's text
// conversions, then protection of the line starts a reader would take for
// the message's own control lines.
#include <cstdint>
#include <string>
#include <string_view>

struct TAreaSettings;

// With TabsToSpaces each TAB becomes blanks up to the next column that is a
// multiple of 8 (at least one). The letters the user typed stay as typed
// unless the area asks for a conversion and the message's character set
// `charset` cannot hold the letter: then, with NoUmlaute, "ä" becomes "ae"
// (and Ä, ö, Ö, ü, Ü alike) and, with NoSZ, "ß" becomes "ss". Then a line
// beginning with ^A, "AREA:", "--- ", " * Origin: " or "SEEN-BY: " gets
// "@", "@REA:", "-+- ", " @ Origin: " or "SEEN!BY:" in its place, each test
// on the result of the one before.
std::u16string StoredLine(std::u16string_view line, const TAreaSettings& target, uint8_t charset);
