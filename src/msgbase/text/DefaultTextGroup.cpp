/*
 * Builds the default text group from built-in German templates registered as "TDefaultTextGroup".
 * Each multi-line message is split at "\n" into lines. One closing, with the user's name indented
 * beneath it, ends every footer, and the forward header and footer are framed by a 77-character
 * rule. SetFirstOrigin uses this group to give an empty group list its first group.
 */
#include "msgbase/text/DefaultTextGroup.h"

#include "core/MsgLangRes.h"

namespace {

// Multi-line texts: one line per "\n"-separated part.
const TMsgText Texts[] = {
    {"MSG_Name", u"Neue Gruppe"},
    {"MSG_NewHeader", u"Hallo %newdestfirst,\n"},
    {"MSG_Closing", u"\nBis denne ..."},
    // A greeting and the attribution a reader expects above a quote.
    {"MSG_ReplyHeader", u"Hallo %of!\n\nAm %dt schriebst Du an %dn:\n"},
    {"MSG_CommentHeader", u"//Hallo %df,//\n\nam *%dt* um *%ti* schrieb *%on*\nin der Area *%ar* eine Mail an Dich\n"
                          u"zum Thema *\"%su\"*.\n"},
    {"MSG_Forwarded", u"Diese Nachricht wurde _weitergeleitet_! Die Originalmail war:"},
    {"MSG_ForwardFields", u"Area: *%ar*\n Von: *%on(%oa)*\n  An: *%dn*\nBetr: *%su*\nZeit: *%dt* *%ti*"},
    {"MSG_ForwardEnd", u"Ende der weitergeleiteten Nachricht"},
};
const TsmlMsgLangRes Messages("TDefaultTextGroup", Texts);

// The lines of the text `name` in the current language.
std::vector<std::u16string> Lines(std::string_view name) {
  const std::u16string text = Messages.Msg(name);
  // Starts with one empty line, so an empty text yields one empty line and a trailing "\n" yields
  // a final empty line; MSG_NewHeader thus gives the greeting followed by an empty line.
  std::vector<std::u16string> lines{{}};
  for (char16_t c : text) {
    if (c == u'\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// ">" + 37 times "-=" + "-<": 77 characters.
std::u16string RuleLine() {
  std::u16string line = u">";
  for (int i = 0; i < 37; ++i) line += u"-=";
  return line + u"-<";
}

}  // namespace

TTextGroup NewDefaultTextGroup(const std::u16string& firstUserName) {
  const std::u16string rule = RuleLine();
  std::vector<std::u16string> closing = Lines("MSG_Closing");
  // The name line is indented by 15 spaces beneath the closing.
  if (!firstUserName.empty()) closing.push_back(std::u16string(15, u' ') + firstUserName);

  TTextGroup group;
  group.Name = Messages.Msg("MSG_Name");
  group.Origins = {std::u16string(DefaultOrigin)};
  group.NewHeader = Lines("MSG_NewHeader");
  group.NewFooter = closing;
  group.ReplyHeader = Lines("MSG_ReplyHeader");
  group.ReplyFooter = closing;
  group.CommentHeader = Lines("MSG_CommentHeader");
  group.CommentFooter = closing;
  // The notice line is not padded to the rule's width: it simply ends with 15 spaces and "<".
  group.ForwardHeader = {rule, u"> " + Messages.Msg("MSG_Forwarded") + std::u16string(15, u' ') + u"<", rule};
  for (const std::u16string& field : Lines("MSG_ForwardFields")) group.ForwardHeader.push_back(u"> " + field);
  // A closing rule and then one empty line follow the quoted fields.
  group.ForwardHeader.insert(group.ForwardHeader.end(), {rule, u""});
  // The end line is centred within the rule's width.
  const std::u16string end = Messages.Msg("MSG_ForwardEnd");
  // Room is the space inside the two frame characters: 75 minus the end text's length, or 0 when
  // the text is that long or longer. The 35-character built-in text gives room 40, so 20 spaces go
  // on each side; an odd room puts the extra space on the right.
  const size_t room = end.size() < rule.size() - 2 ? rule.size() - 2 - end.size() : 0;
  group.ForwardFooter = {rule,
                         u">" + std::u16string(room / 2, u' ') + end + std::u16string(room - room / 2, u' ') + u"<",
                         rule};
  // In the forward footer, the closing comes after the frame.
  group.ForwardFooter.insert(group.ForwardFooter.end(), closing.begin(), closing.end());
  return group;
}

void SetFirstOrigin(TVPTexts& groups, const std::u16string& firstUserName, const std::u16string& origin) {
  // The list takes ownership of the new group, so GroupAt(0) exists afterwards.
  if (groups.Count() == 0) groups.AddTextGroup(std::make_unique<TTextGroup>(NewDefaultTextGroup(firstUserName)));
  // Replaces every origin of the first group with the single given one.
  groups.GroupAt(0)->Origins = {origin};
}
