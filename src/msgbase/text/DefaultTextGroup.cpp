#include "msgbase/text/DefaultTextGroup.h"

namespace {

// ">" + 37 times "-=" + "-<": 77 characters.
std::u16string RuleLine() {
  std::u16string line = u">";
  for (int i = 0; i < 37; ++i) line += u"-=";
  return line + u"-<";
}

}  // namespace

TTextGroup NewDefaultTextGroup(const std::u16string& firstUserName) {
  const std::u16string rule = RuleLine();
  std::vector<std::u16string> closing{u"", u"Bis denne ..."};
  if (!firstUserName.empty()) closing.push_back(std::u16string(15, u' ') + firstUserName);

  TTextGroup group;
  group.Name = u"Neue Gruppe";
  group.Origins = {u"Original Harbinet Origin!"};
  group.NewHeader = {u"Hallo %newdestfirst,", u""};
  group.NewFooter = closing;
  group.ReplyHeader = {
      u"//Hallo %of,//", u"", u"am *%dt* um *%ti* schriebst Du in der Area *%ar*", u"an *%dn* eine Mail zum",
      u"Thema *\"%su\"*.", u"",
  };
  group.ReplyFooter = closing;
  group.CommentHeader = {
      u"//Hallo %df,//", u"", u"am *%dt* um *%ti* schrieb *%on*", u"in der Area *%ar* eine Mail an Dich",
      u"zum Thema *\"%su\"*.", u"",
  };
  group.CommentFooter = closing;
  group.ForwardHeader = {
      rule,
      u"> Diese Nachricht wurde _weitergeleitet_! Die Originalmail war:" + std::u16string(15, u' ') + u"<",
      rule,
      u"> Area: *%ar*",
      u">  Von: *%on(%oa)*",
      u">   An: *%dn*",
      u"> Betr: *%su*",
      u"> Zeit: *%dt* *%ti*",
      rule,
      u"",
  };
  group.ForwardFooter = {rule,
                         u">" + std::u16string(20, u' ') + u"Ende der weitergeleiteten Nachricht" +
                             std::u16string(20, u' ') + u"<",
                         rule};
  group.ForwardFooter.insert(group.ForwardFooter.end(), closing.begin(), closing.end());
  return group;
}
