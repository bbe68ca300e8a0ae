#pragma once
// The group the settings window adds: templates for every part in the
// current language, with the user's first name under each closing line.
#include <string>
#include <string_view>

#include "msgbase/text/TextGroup.h"
#include "msgbase/text/TextGroupList.h"

// The default group's origin: the program's, not yet the user's.
inline constexpr std::u16string_view DefaultOrigin = u"Original Harbinet Origin!";

// `firstUserName` empty: the footers carry no name line.
TTextGroup NewDefaultTextGroup(const std::u16string& firstUserName);

// Makes `origin` the origin of the first group, which areas use unless they
// name another; a list without groups gets the default group first.
void SetFirstOrigin(TVPTexts& groups, const std::u16string& firstUserName, const std::u16string& origin);
