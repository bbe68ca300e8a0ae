#include "msgbase/compose/StoredLines.h"

#include <utility>

#include "msgbase/storage/AreaSettings.h"

namespace {

constexpr size_t TabWidth = 8;

constexpr std::pair<std::u16string_view, std::u16string_view> Protections[] = {
    {u"\x01", u"@"},
    {u"AREA:", u"@REA:"},
    {u"--- ", u"-+- "},
    {u" * Origin: ", u" @ Origin: "},
    {u"SEEN-BY: ", u"SEEN!BY:"},
};

constexpr std::pair<std::u16string_view, std::u16string_view> Umlauts[] = {
    {u"ä", u"ae"}, {u"Ä", u"Ae"}, {u"ö", u"oe"}, {u"Ö", u"Oe"}, {u"ü", u"ue"}, {u"Ü", u"Ue"},
};

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::u16string StoredLine(std::u16string_view line, const TAreaSettings& target) {
  std::u16string out;
  for (char16_t c : line) {
    if (c == u'\t' && target.TabsToSpaces)
      out.append(TabWidth - out.size() % TabWidth, u' ');
    else
      out += c;
  }
  if (target.NoUmlaute) {
    for (const auto& [from, to] : Umlauts) ReplaceAll(out, from, to);
  }
  if (target.NoSZ) ReplaceAll(out, u"ß", u"ss");
  for (const auto& [start, replacement] : Protections)
    if (out.starts_with(start)) out.replace(0, start.size(), replacement);
  return out;
}
