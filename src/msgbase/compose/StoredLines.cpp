#include "msgbase/compose/StoredLines.h"

#include <utility>

#include "msgbase/storage/AreaSettings.h"
#include "msgbase/text/CharsetFit.h"

namespace {

constexpr size_t TabWidth = 8;

constexpr std::pair<std::u16string_view, std::u16string_view> Protections[] = {
    {u"\x01", u"@"},
    {u"AREA:", u"@REA:"},
    {u"--- ", u"-+- "},
    {u" * Origin: ", u" @ Origin: "},
    {u"SEEN-BY: ", u"SEEN!BY:"},
};

struct TSpelling {
  char16_t Letter;
  std::u16string_view Replacement;
  bool TAreaSettings::*Switch;
};

constexpr TSpelling Spellings[] = {
    {u'ä', u"ae", &TAreaSettings::NoUmlaute}, {u'Ä', u"Ae", &TAreaSettings::NoUmlaute},
    {u'ö', u"oe", &TAreaSettings::NoUmlaute}, {u'Ö', u"Oe", &TAreaSettings::NoUmlaute},
    {u'ü', u"ue", &TAreaSettings::NoUmlaute}, {u'Ü', u"Ue", &TAreaSettings::NoUmlaute},
    {u'ß', u"ss", &TAreaSettings::NoSZ},
};

// The spelling `c` is stored with: its replacement when the area asks for
// one and the character set lacks the letter, else nothing.
const TSpelling* Respelling(char16_t c, const TAreaSettings& target, uint8_t charset) {
  for (const TSpelling& s : Spellings)
    if (s.Letter == c) return target.*s.Switch && FirstUnfitCharacter({&c, 1}, charset) ? &s : nullptr;
  return nullptr;
}

}  // namespace

std::u16string StoredLine(std::u16string_view line, const TAreaSettings& target, uint8_t charset) {
  // Tabs first: their columns count the letters as typed.
  std::u16string expanded;
  for (char16_t c : line) {
    if (c == u'\t' && target.TabsToSpaces)
      expanded.append(TabWidth - expanded.size() % TabWidth, u' ');
    else
      expanded += c;
  }
  std::u16string out;
  for (char16_t c : expanded) {
    if (const TSpelling* s = Respelling(c, target, charset))
      out += s->Replacement;
    else
      out += c;
  }
  for (const auto& [start, replacement] : Protections)
    if (out.starts_with(start)) out.replace(0, start.size(), replacement);
  return out;
}
