#pragma once
// The group the settings window adds: templates for every part in the
// current language, with the user's first name under each closing line.
#include <string>

#include "msgbase/text/TextGroup.h"

// `firstUserName` empty: the footers carry no name line.
TTextGroup NewDefaultTextGroup(const std::u16string& firstUserName);
