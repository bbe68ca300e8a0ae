#pragma once
// Macro expansion for templates and new messages, and the date texts that
// macros insert.
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/model/MsgTime.h"

struct TMacro {
  std::u16string_view Name;
  std::u16string Value;
};

// Replaces every occurrence of every macro in one left-to-right pass. Where
// several names match at one position, the first in `macros` wins, so a
// longer name must come before a shorter one it begins with. Inserted values
// are never scanned again, so a value that contains a macro name stays as it is.
std::u16string ExpandMacroList(std::u16string_view text, const std::vector<TMacro>& macros);

std::u16string ShortDateText(const TMsgDateTime& t);  // "dd.mm.yy"
std::u16string TimeText(const TMsgDateTime& t);       // "h:nn:ss"
std::u16string DayNameText(const TMsgDateTime& t);    // the system's long day name
