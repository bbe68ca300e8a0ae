#pragma once
// Finding and replacing a text in a message (the reading pane, the editor):
// positions are in UTF-16 code units of the text searched. Without match
// case both sides are compared by simple case folding (FoldChar), one
// character for one, so a match has the pattern's length. With whole words
// a match counts only when the character before it is the text's start or
// has a code of 32 or less (blanks, line ends), and so the one after it.
#include <cstddef>
#include <string>
#include <string_view>

struct TFindOptions {
  bool MatchCase = false;
  bool WholeWords = false;
};

inline constexpr size_t NoMatch = std::u16string_view::npos;

// The first match at or after `from`, or NoMatch; an empty pattern never matches.
size_t FindText(std::u16string_view text, std::u16string_view pattern, size_t from, const TFindOptions& options);
// Whether `candidate` (a selection) is a match of `pattern` on its own.
bool IsMatch(std::u16string_view candidate, std::u16string_view pattern, const TFindOptions& options);

struct TReplaced {
  std::u16string Text;
  size_t Count = 0;
};
// Every match replaced in one pass from the start: the search goes on
// behind each replaced match in the original text, so a replacement that
// contains the pattern is never replaced again.
TReplaced ReplaceAll(std::u16string_view text, std::u16string_view pattern, std::u16string_view replacement,
                     const TFindOptions& options);
