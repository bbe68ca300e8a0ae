/*
 * SplitQuotePrefix turns each line into a normalised prefix and the rest of its text. ReflowQuotes
 * joins the following non-empty lines with the same prefix into one paragraph, then cuts it with
 * CutAtWord to the width left beside the prefix.
 */
#include "ui/editor/Reflow.h"

#include <algorithm>

#include "core/TextHelpers.h"

namespace {
constexpr size_t MaxLead = 3, MaxLetters = 5, MaxBlanks = 3;

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}
}  // namespace

TSplitLine SplitQuotePrefix(std::u16string_view line) {
  if (line.empty()) return {};
  // The scans stop before the last character, so a line made only of prefix characters, such as
  // "MB>", stays unquoted.
  const size_t last = line.size() - 1;  // never part of the prefix
  size_t i = 0;
  while (i < last && i < MaxLead && line[i] <= u' ') ++i;
  const size_t letters = i;
  while (i < last && i - letters < MaxLetters && AsciiLetter(line[i])) ++i;
  size_t quotes = 0, blanks = 0;
  for (; i < last && (line[i] == u'>' || line[i] == u' '); ++i) (line[i] == u'>' ? quotes : blanks)++;
  // "  MB> hi" gives the prefix " MB> " and the rest "hi". "MB>hi" has no blank and stays
  // unquoted.
  if (quotes == 0 || blanks == 0 || blanks > MaxBlanks) return {{}, std::u16string(line)};
  std::u16string prefix = u" ";
  for (char16_t c : line.substr(0, i))
    if (c != u' ') prefix += c;
  prefix += u' ';
  return {std::move(prefix), std::u16string(line.substr(i))};
}

std::vector<std::u16string> ReflowQuotes(const std::vector<std::u16string>& lines) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < lines.size();) {
    TSplitLine p = SplitQuotePrefix(lines[i++]);
    // A line whose rest is empty never takes in the lines after it, and is written as its prefix
    // alone.
    if (!p.Rest.empty()) {
      while (i < lines.size() && !lines[i].empty()) {
        TSplitLine next = SplitQuotePrefix(lines[i]);
        if (next.Prefix != p.Prefix) break;
        p.Rest += u' ';
        // The joined text is trimmed, so blanks at line ends do not pile up at the joins.
        p.Rest += Trim(next.Rest);
        ++i;
      }
    }
    // With the prefix " MB> " (5 characters) the width is 73. A prefix of 58 characters or more
    // falls back to 20.
    const size_t width = std::max(ReflowWidth > p.Prefix.size() ? ReflowWidth - p.Prefix.size() : 0, MinReflowWidth);
    if (p.Rest.empty()) out.push_back(p.Prefix);
    while (!p.Rest.empty()) {
      std::u16string piece;
      CutAtWord(p.Rest, width, piece);
      out.push_back(p.Prefix + piece);
    }
  }
  return out;
}
