#pragma once
// Quoting and forwarding the text of a message, as the reading pane shows
// it: paragraphs of (quote prefix, text) with text styles already removed.
//
// Guarantees:
// - Kludge, tear, origin and SEEN-BY lines are never quoted: the sources
//   below leave them out.
// - An empty paragraph stays an empty line; a paragraph without a prefix
//   gets the author's initials (" HM> "), a quoted one one more ">" (" HM>> ").
// - Every line is cut at word boundaries to the line width less the prefix,
//   but never narrower than MinQuoteWidth, and each cut takes at least one
//   character, so a long run of ">" or a long word or URL cannot stop the
//   cutting or make it run forever.
#include <string>
#include <string_view>
#include <vector>

class TMail;
struct TRenderedParagraph;

struct TQuoteParagraph {
  std::u16string Prefix;  // the quote prefix as shown (" AB> "), empty when unquoted
  std::u16string Text;
  friend bool operator==(const TQuoteParagraph&, const TQuoteParagraph&) = default;
};

inline constexpr size_t QuoteLineWidth = 78;
inline constexpr size_t ForwardLineWidth = 80;
inline constexpr size_t MinQuoteWidth = 20;

// The reading pane's paragraphs without the kludge-coloured ones (kludges,
// SEEN-BY, and the tear and origin lines at the end).
std::vector<TQuoteParagraph> QuoteSource(const std::vector<TRenderedParagraph>& shown);
// The text of `mail` as the reading pane shows it without text styles,
// decoded with `charset`.
std::vector<TQuoteParagraph> QuoteSource(const TMail& mail, uint8_t charset);

// The quoted lines: `initialsPrefix` (QuoteInitialsPrefix) for unquoted
// paragraphs; ^A becomes "@". Each line keeps its break when it fits the
// quote width. One that does not is cut at words; with `rewrap` the rest
// of its cut goes in front of the next line when that one continues it
// (same prefix compared without case, and joinable: not empty, beginning
// with no blank, control character or one of "*+-<=>@", no "SEEN-BY: "
// line, neither a TAB nor four blanks in a row), so a long line does not
// leave a stub of a few words behind; without, the rest is a line of its own.
std::vector<std::u16string> QuoteLines(const std::vector<TQuoteParagraph>& source,
                                       std::u16string_view initialsPrefix, bool rewrap);
// The lines of a forwarded text: each paragraph cut to ForwardLineWidth less
// its own prefix, every piece led by that prefix.
std::vector<std::u16string> ForwardLines(const std::vector<TQuoteParagraph>& source);
