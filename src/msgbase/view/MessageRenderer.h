#pragma once
// Turns the text of a message into the paragraphs the reading pane draws:
// one paragraph per line, classified as text, quote, kludge, SEEN-BY, tear
// or origin line, with its colour, its quote prefix and, when text styles
// are on, the FidoNet markup (*bold*, _underline_, /italic/, //italic//)
// resolved into styled runs.
//
// Guarantees:
// - Message bytes can never change styles: an ESC in the text is shown as a
//   blank, and styles exist only as run attributes.
// - Every character of a shown line appears in its paragraph, in order,
//   except the markup characters of valid pairs, the quote prefix, which is
//   kept apart in QuotePrefix, and the ^A of a kludge line, shown as "@".
// - Pure and thread-safe; no input makes it read outside the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace TextStyle {
inline constexpr uint8_t Bold = 0x01;
inline constexpr uint8_t Italic = 0x02;
inline constexpr uint8_t Underline = 0x04;
}  // namespace TextStyle

// A piece of a line drawn in one style (bits of TextStyle).
struct TStyledRun {
  std::u16string Text;
  uint8_t Style = 0;
  friend bool operator==(const TStyledRun&, const TStyledRun&) = default;
};

// The colour a paragraph is drawn in: the normal text colour, or the
// configured kludge or quote colour.
enum class TParagraphColour : uint8_t { Text, Kludge, Quote };

struct TRenderedParagraph {
  TParagraphColour Colour = TParagraphColour::Text;
  std::u16string QuotePrefix;  // " AB> " with its final blank; empty when unquoted
  int QuoteLevel = 0;          // number of '>' in the prefix
  std::vector<TStyledRun> Runs;

  std::u16string PlainText() const;
};

struct TRenderOptions {
  bool ShowKludges = false;  // show ^A, "AREA:" and "SEEN-BY:" lines
  bool TextStyles = false;   // resolve the markup
  bool Rot13 = false;        // rotate letters before decoding
};

class TMessageRenderer {
public:
  explicit TMessageRenderer(TRenderOptions options) : options_(options) {}

  // `text` is the message text as stored (lines end with CR, an LF right
  // after a CR is skipped); `charset` the display character set code.
  std::vector<TRenderedParagraph> Render(std::string_view text, uint8_t charset) const;

  // The markup of one line resolved into runs; text without valid markup
  // comes back as one unstyled run (none for an empty text).
  static std::vector<TStyledRun> ApplyTextStyles(std::u16string_view text);
  // A-Z and a-z rotated by 13 places; every other byte unchanged.
  static std::string Rot13(std::string_view bytes);

private:
  TRenderOptions options_;
};
