#include "msgbase/view/TextFind.h"

#include <algorithm>

#include "msgbase/text/TextCase.h"

namespace {
bool Separates(char16_t c) { return c <= 32; }

bool SameChars(std::u16string_view a, std::u16string_view b, bool matchCase) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [matchCase](char16_t x, char16_t y) { return matchCase ? x == y : FoldChar(x) == FoldChar(y); });
}

bool WholeWordAt(std::u16string_view text, size_t pos, size_t length) {
  return (pos == 0 || Separates(text[pos - 1])) && (pos + length == text.size() || Separates(text[pos + length]));
}
}  // namespace

size_t FindText(std::u16string_view text, std::u16string_view pattern, size_t from, const TFindOptions& options) {
  if (pattern.empty() || pattern.size() > text.size()) return NoMatch;
  for (size_t pos = from; pos + pattern.size() <= text.size(); ++pos) {
    if (!SameChars(text.substr(pos, pattern.size()), pattern, options.MatchCase)) continue;
    if (!options.WholeWords || WholeWordAt(text, pos, pattern.size())) return pos;
  }
  return NoMatch;
}

bool IsMatch(std::u16string_view candidate, std::u16string_view pattern, const TFindOptions& options) {
  return !pattern.empty() && SameChars(candidate, pattern, options.MatchCase);
}

TReplaced ReplaceAll(std::u16string_view text, std::u16string_view pattern, std::u16string_view replacement,
                     const TFindOptions& options) {
  TReplaced result;
  size_t done = 0;
  for (size_t pos = FindText(text, pattern, 0, options); pos != NoMatch;
       pos = FindText(text, pattern, done, options)) {
    result.Text.append(text.substr(done, pos - done));
    result.Text.append(replacement);
    done = pos + pattern.size();
    ++result.Count;
  }
  result.Text.append(text.substr(done));
  return result;
}
