#include "msgbase/view/MessageRenderer.h"

#include <array>
#include <optional>

#include "msgbase/text/Charset.h"

namespace {

struct TMarker {
  std::u16string_view Text;
  uint8_t Style;
};

// In order of preference: at the same position the earlier marker wins.
constexpr std::array<TMarker, 4> Markers{{
    {u"*", TextStyle::Bold},
    {u"_", TextStyle::Underline},
    {u"//", TextStyle::Italic},
    {u"/", TextStyle::Italic},
}};

// Characters that may stand before an opening and after a closing marker.
bool IsMarkupBoundary(char16_t c) {
  return std::u16string_view(u"\t !(),.:;?[]{}").find(c) != std::u16string_view::npos;
}

// Letters and digits: everything outside 0-47, 58-64, 91-96 and 123-191.
bool IsWordChar(char16_t c) {
  return !(c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 191));
}

bool IsValidEnclosed(std::u16string_view text) {
  bool word = false;
  int blanks = 0;
  for (char16_t c : text) {
    if (c == u'\t') return false;
    blanks = c == u' ' ? blanks + 1 : 0;
    if (blanks > 2) return false;
    word = word || IsWordChar(c);
  }
  return word;
}

struct TPair {
  size_t Open;
  size_t Close;
};

// Finds the valid pairs of one marker in one text, left to right.
//
// Whether an occurrence of the marker opens a valid pair depends only on the
// text, not on where the search started: after a failed opening the search
// goes to the next occurrence, and after a failed pair to its closing marker,
// which is the next occurrence as well (an overlapping "//" inside "///" is
// preceded by '/' and can never open). So the first pair found at or after
// a position stays the answer until the scan passes its opening, and each
// marker's scan moves forward only: one line is styled in linear time.
class TPairScanner {
public:
  TPairScanner(std::u16string_view text, std::u16string_view marker) : text_(text), marker_(marker) {}

  std::optional<TPair> FirstFrom(size_t from) {
    if (!searched_ || (found_ && found_->Open < from)) {
      found_ = Search(from);
      searched_ = true;
    }
    return found_;
  }

private:
  std::optional<TPair> Search(size_t from) const {
    const size_t m = marker_.size();
    size_t pos = text_.find(marker_, from);
    while (pos != std::u16string_view::npos) {
      bool opens = (pos == 0 || IsMarkupBoundary(text_[pos - 1])) && pos + m < text_.size() &&
                   text_[pos + m] != u'\t' && text_[pos + m] != u' ' && text_[pos + m] != u'.';
      if (!opens) {
        pos = text_.find(marker_, pos + 1);
        continue;
      }
      size_t close = text_.find(marker_, pos + m);
      if (close == std::u16string_view::npos) return std::nullopt;
      bool closes = close > pos + m && (close + m == text_.size() || IsMarkupBoundary(text_[close + m]));
      if (closes && IsValidEnclosed(text_.substr(pos + m, close - pos - m))) return TPair{pos, close};
      pos = close;
    }
    return std::nullopt;
  }

  std::u16string_view text_;
  std::u16string_view marker_;
  bool searched_ = false;
  std::optional<TPair> found_;
};

void AppendRun(std::vector<TStyledRun>& runs, std::u16string_view text, uint8_t style) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().Style == style) {
    runs.back().Text.append(text);
  } else {
    runs.push_back({std::u16string(text), style});
  }
}

// Styles `text` (a whole line, or the text enclosed by a pair, which is then
// its own line for the rules) on top of `style`.
void StyleInto(std::u16string_view text, uint8_t style, std::vector<TStyledRun>& runs) {
  std::array<TPairScanner, Markers.size()> scanners{
      TPairScanner(text, Markers[0].Text), TPairScanner(text, Markers[1].Text),
      TPairScanner(text, Markers[2].Text), TPairScanner(text, Markers[3].Text)};
  size_t at = 0;
  while (at < text.size()) {
    std::optional<TPair> best;
    size_t bestMarker = 0;
    for (size_t i = 0; i < Markers.size(); ++i) {
      std::optional<TPair> pair = scanners[i].FirstFrom(at);
      if (pair && (!best || pair->Open < best->Open)) {
        best = pair;
        bestMarker = i;
      }
    }
    if (!best) break;
    const TMarker& marker = Markers[bestMarker];
    const size_t m = marker.Text.size();
    AppendRun(runs, text.substr(at, best->Open - at), style);
    StyleInto(text.substr(best->Open + m, best->Close - best->Open - m), style | marker.Style, runs);
    at = best->Close + m;
  }
  AppendRun(runs, text.substr(at), style);
}

enum class TLineKind { Text, Origin, Tear, Kludge };

constexpr char16_t Esc = 0x1B;
constexpr char16_t KludgeMark = 0x01;

bool StartsWith(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Lines end at CR; an LF right after a CR belongs to the line end. A CR at
// the very end closes the last line and starts no new one.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find(u'\r', start);
    if (cr == std::u16string_view::npos) cr = text.size();
    std::u16string line(text.substr(start, cr - start));
    for (char16_t& c : line) {
      if (c == Esc) c = u' ';
    }
    lines.push_back(std::move(line));
    start = cr + 1;
    if (start < text.size() && text[start] == u'\n') ++start;
  }
  return lines;
}

TLineKind Classify(std::u16string_view line, bool first) {
  if (StartsWith(line, u" * Origin: ")) return TLineKind::Origin;
  if (StartsWith(line, u"---")) return TLineKind::Tear;
  if (StartsWith(line, std::u16string_view(&KludgeMark, 1)) || StartsWith(line, u"SEEN-BY: ") ||
      (first && StartsWith(line, u"AREA:"))) {
    return TLineKind::Kludge;
  }
  return TLineKind::Text;
}

// Length of the quote prefix: the first '>' lies within the first seven
// characters, is followed by more '>' and then a blank, which ends it.
size_t QuotePrefixLength(std::u16string_view line) {
  size_t gt = line.substr(0, 7).find(u'>');
  if (gt == std::u16string_view::npos) return 0;
  size_t end = line.find_first_not_of(u'>', gt);
  if (end == std::u16string_view::npos || line[end] != u' ') return 0;
  return end + 1;
}

}  // namespace

std::u16string TRenderedParagraph::PlainText() const {
  std::u16string text = QuotePrefix;
  for (const TStyledRun& run : Runs) text += run.Text;
  return text;
}

std::vector<TStyledRun> TMessageRenderer::ApplyTextStyles(std::u16string_view text) {
  std::vector<TStyledRun> runs;
  StyleInto(text, 0, runs);
  return runs;
}

std::string TMessageRenderer::Rot13(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    else if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
  }
  return out;
}

std::vector<TRenderedParagraph> TMessageRenderer::Render(std::string_view text, uint8_t charset) const {
  std::string rotated;
  if (options_.Rot13) {
    rotated = Rot13(text);
    text = rotated;
  }
  const std::vector<std::u16string> lines = SplitLines(DecodeCharset(text, charset));

  std::vector<TLineKind> kinds;
  kinds.reserve(lines.size());
  size_t afterLastText = 0;  // index behind the last text line
  for (size_t i = 0; i < lines.size(); ++i) {
    kinds.push_back(Classify(lines[i], i == 0));
    if (kinds.back() == TLineKind::Text) afterLastText = i + 1;
  }

  auto styled = [this](std::u16string_view s) {
    if (options_.TextStyles) return ApplyTextStyles(s);
    std::vector<TStyledRun> runs;
    AppendRun(runs, s, 0);
    return runs;
  };

  std::vector<TRenderedParagraph> paragraphs;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string_view line = lines[i];
    TRenderedParagraph p;
    switch (kinds[i]) {
      case TLineKind::Origin:
      case TLineKind::Tear:
        p.Colour = i >= afterLastText ? TParagraphColour::Kludge : TParagraphColour::Text;
        p.Runs = styled(line);
        break;
      case TLineKind::Kludge:
        p.Colour = TParagraphColour::Kludge;
        AppendRun(p.Runs, line[0] == KludgeMark ? u"@" : u"", 0);
        AppendRun(p.Runs, line.substr(line[0] == KludgeMark ? 1 : 0), 0);
        break;
      case TLineKind::Text: {
        size_t prefix = QuotePrefixLength(line);
        if (prefix > 0) {
          p.Colour = TParagraphColour::Quote;
          p.QuotePrefix = line.substr(0, prefix);
          for (char16_t c : p.QuotePrefix) p.QuoteLevel += c == u'>';
        }
        p.Runs = styled(line.substr(prefix));
        break;
      }
    }
    bool hidden = !options_.ShowKludges && p.QuotePrefix.empty() &&
                  (StartsWith(line, std::u16string_view(&KludgeMark, 1)) || StartsWith(line, u"AREA:") ||
                   StartsWith(line, u"SEEN-BY:"));
    if (!hidden) paragraphs.push_back(std::move(p));
  }
  return paragraphs;
}
