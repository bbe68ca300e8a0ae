#pragma once
// Text from a message made safe for a terminal: control characters in caret
// notation (ESC as "^["), so that no escape sequence of a message reaches
// it, then UTF-8. Tabs stay tabs unless they separate the output's columns.
#include <string>
#include <string_view>

std::string PrintableText(std::u16string_view text, bool keepTabs);
