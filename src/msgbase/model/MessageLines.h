#pragma once
// Splitting message text into lines, as the stored message form breaks it,
// and trimming blanks (characters 1 to 32) around values.
#include <string_view>
#include <vector>

struct TMessageLine {
  std::string_view Text;  // without its line end
  std::string_view End;   // "\r", "\r\n", or empty for a last line without CR
};

// Lines end at CR; an LF directly after a CR belongs to that line end. A CR
// at the very end gives no further empty line.
std::vector<TMessageLine> SplitCrLines(std::string_view text);
// Lines end at CR, at LF, or at CR LF taken as one break.
std::vector<std::string_view> SplitAnyLines(std::string_view text);

// `s` without blanks (codes up to 32) at both ends.
std::string_view TrimBlanks(std::string_view s);
