#pragma once
// Re-wrapping the editor's text: consecutive lines with the same quote
// prefix become one paragraph again, cut anew at words to the line width
// less the prefix. An empty line or a change of prefix ends a paragraph;
// unquoted lines are paragraphs with an empty prefix, so the writer's own
// lines are joined and re-cut too.
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t ReflowWidth = 78;
// Never narrower than this, whatever the prefix: cutting always ends.
inline constexpr size_t MinReflowWidth = 20;

struct TSplitLine {
  std::u16string Prefix;  // normalised: " " + initials and ">"s + " "; empty when unquoted
  std::u16string Rest;
};

// A quote prefix is: up to three blanks or control characters, up to five
// ASCII letters, then a run of blanks and ">" with at least one ">" and one
// to three blanks; the line's last character never belongs to it.
TSplitLine SplitQuotePrefix(std::u16string_view line);

std::vector<std::u16string> ReflowQuotes(const std::vector<std::u16string>& lines);
