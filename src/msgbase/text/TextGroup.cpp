/*
 * Gives generic access to the nine template parts of a text group through a table of member
 * pointers indexed by each part's enum value. A group is stored with each part under its own
 * subkey as lines numbered from 1, plus a count. Loading accepts wide values or legacy
 * Windows-1252 ones, while saving always writes wide. ChooseOrigin picks a group's first or a
 * random origin and otherwise falls back to a default.
 */
#include "msgbase/text/TextGroup.h"


#include "core/CharsetCodePage.h"
#include "core/CodePages.h"
#include "core/WinRegistry.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/RandomIndex.h"

namespace {


struct TPartField {
  TTextPart part;
  const char* key;
  std::vector<std::u16string> TTextGroup::*field;
};

// Rows must stay in TTextPart order, because FieldOf indexes this table by the enum's value.
constexpr std::array<TPartField, 9> PartFields{{
    {TTextPart::ReplyHeader, "ReplyHeader", &TTextGroup::ReplyHeader},
    {TTextPart::ReplyFooter, "ReplyFooter", &TTextGroup::ReplyFooter},
    {TTextPart::CommentHeader, "CommentHeader", &TTextGroup::CommentHeader},
    {TTextPart::CommentFooter, "CommentFooter", &TTextGroup::CommentFooter},
    {TTextPart::NewHeader, "NewHeader", &TTextGroup::NewHeader},
    {TTextPart::NewFooter, "NewFooter", &TTextGroup::NewFooter},
    {TTextPart::ForwardHeader, "ForwardHeader", &TTextGroup::ForwardHeader},
    {TTextPart::ForwardFooter, "ForwardFooter", &TTextGroup::ForwardFooter},
    {TTextPart::Origins, "Origins", &TTextGroup::Origins},
}};

const TPartField& FieldOf(TTextPart part) { return PartFields[static_cast<size_t>(part)]; }

// Reads a text value in either generation: wide, or Windows-1252 in the
// legacy form.
std::u16string ReadText(const TWinRegistry& store, const std::string& key, const std::string& name, bool wide,
                        const std::u16string& def) {
  if (wide) return store.ReadWideString(key, name, def);
  // Checked first because the legacy read is given an empty default, so a missing value must
  // return def rather than an empty decoded text.
  if (!store.ValueExists(key, name)) return def;
  // Built once, on the first legacy read.
  static const TSingleByteCodePage ansi(1252, Cp1252Unicode);
  return ansi.Decode(store.ReadString(key, name, ""));
}

std::string LineName(int n) { return "Line" + std::to_string(n); }

}  // namespace

const char* TextPartKey(TTextPart part) { return FieldOf(part).key; }

// The table's member pointer is applied to this group, so the reference stays valid as long as the
// group does.
std::vector<std::u16string>& TTextGroup::Part(TTextPart part) { return this->*FieldOf(part).field; }

const std::vector<std::u16string>& TTextGroup::Part(TTextPart part) const { return this->*FieldOf(part).field; }

void TTextGroup::AppendPart(TTextPart part, std::vector<std::u16string>& lines) const {
  const auto& source = Part(part);
  lines.insert(lines.end(), source.begin(), source.end());
}

void TTextGroup::AppendExpandedPart(TTextPart part, const TMail& mail, std::vector<std::u16string>& lines) const {
  for (const std::u16string& line : Part(part)) lines.push_back(mail.ExpandMacros(line));
}

void TTextGroup::Load(const TWinRegistry& store, const std::string& key, bool wide) {
  Name = ReadText(store, key, "Name", wide, u"Untitled");
  for (const TPartField& f : PartFields) {
    const std::string partKey = key + "\\" + f.key;
    std::vector<std::u16string>& lines = this->*f.field;
    // Cleared first so that a part with no lines in the store ends up empty instead of keeping
    // what it held.
    lines.clear();
    // Lines are read from Line1 up to the count; a count of 0 or less reads none.
    const int32_t count = store.ReadCount(partKey, "Line");
    for (int32_t n = 1; n <= count; ++n) lines.push_back(ReadText(store, partKey, LineName(n), wide, u"?"));
  }
}

void TTextGroup::Save(TWinRegistry& store, const std::string& key) const {
  store.WriteWideString(key, "Name", Name);
  for (const TPartField& f : PartFields) {
    const std::string partKey = key + "\\" + f.key;
    const std::vector<std::u16string>& lines = this->*f.field;
    // Must come before the writes, which then go into the emptied subkey: five stored lines
    // rewritten as three leave no Line4 or Line5.
    store.DeleteKey(partKey);
    for (size_t n = 1; n <= lines.size(); ++n) store.WriteWideString(partKey, LineName(static_cast<int>(n)), lines[n - 1]);
    store.WriteInteger(partKey, "Count", static_cast<int32_t>(lines.size()));
  }
}

std::u16string ChooseOrigin(const TTextGroup* group, bool random, const std::u16string& def) {
  if (!group || group->Origins.empty()) return def;
  // The empty case has already returned def, and RandomIndex stays below the size, so the index is
  // always in range.
  return group->Origins[random ? RandomIndex(group->Origins.size()) : 0];
}
