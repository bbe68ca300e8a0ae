#include "msgbase/compose/Quoting.h"

#include <algorithm>
#include <utility>

#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/view/MessageRenderer.h"

namespace {

std::u16string_view TrimEnd(std::u16string_view s) {
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

std::u16string_view Trim(std::u16string_view s) {
  s = TrimEnd(s);
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  return s;
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

bool Joinable(std::u16string_view line) {
  if (line.empty() || line.front() <= u' ' || std::u16string_view(u"*+-<=>@").find(line.front()) != line.npos)
    return false;
  return !line.starts_with(u"SEEN-BY: ") && line.find(u"    ") == line.npos && line.find(u'\t') == line.npos;
}

// `text` cut at words into pieces of at most `width` (never below
// MinQuoteWidth) characters, each led by `prefix`.
void AppendCut(std::u16string_view prefix, std::u16string text, size_t width, std::vector<std::u16string>& lines) {
  width = std::max(width > prefix.size() ? width - prefix.size() : 0, MinQuoteWidth);
  while (!text.empty()) {
    std::u16string piece;
    CutAtWord(text, width, piece);
    lines.push_back(std::u16string(prefix) + piece);
  }
}

}  // namespace

std::vector<TQuoteParagraph> QuoteSource(const std::vector<TRenderedParagraph>& shown) {
  std::vector<TQuoteParagraph> source;
  for (const TRenderedParagraph& p : shown) {
    if (p.Colour == TParagraphColour::Kludge) continue;
    TQuoteParagraph q{p.QuotePrefix, {}};
    for (const TStyledRun& run : p.Runs) q.Text += run.Text;
    source.push_back(std::move(q));
  }
  return source;
}

std::vector<TQuoteParagraph> QuoteSource(const TMail& mail, uint8_t charset) {
  return QuoteSource(TMessageRenderer({}).Render(mail.Text(), charset));
}

std::vector<std::u16string> QuoteLines(const std::vector<TQuoteParagraph>& source,
                                       std::u16string_view initialsPrefix, bool rewrap) {
  std::vector<std::u16string> lines;
  std::u16string carry;  // the cut-off rest of the line before, for this one
  for (size_t i = 0; i < source.size(); ++i) {
    const TQuoteParagraph& p = source[i];
    std::u16string text(TrimEnd(p.Text));
    if (!carry.empty()) text = std::exchange(carry, {}) + u' ' + text;
    if (text.empty()) {
      lines.emplace_back();
      continue;
    }
    std::u16string_view own = Trim(p.Prefix);
    std::u16string prefix = own.empty() ? std::u16string(initialsPrefix) : u" " + std::u16string(own) + u"> ";
    const size_t before = lines.size();
    AppendCut(prefix, std::move(text), QuoteLineWidth, lines);
    const bool continued = i + 1 < source.size() && Upper(source[i + 1].Prefix) == Upper(p.Prefix) &&
                           Joinable(TrimEnd(source[i + 1].Text));
    if (rewrap && continued && lines.size() > before + 1) {
      carry = lines.back().substr(prefix.size());
      lines.pop_back();
    }
  }
  for (std::u16string& line : lines) std::replace(line.begin(), line.end(), u'\x01', u'@');
  return lines;
}

std::vector<std::u16string> ForwardLines(const std::vector<TQuoteParagraph>& source) {
  std::vector<std::u16string> lines;
  for (const TQuoteParagraph& p : source) {
    if (p.Text.empty()) {
      lines.emplace_back();
      continue;
    }
    AppendCut(p.Prefix, p.Text, ForwardLineWidth, lines);
  }
  return lines;
}
