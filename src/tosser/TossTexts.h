#pragma once
// The texts of the import: report lines, captions and the report message,
// by their language keys, in the current language (built in: German). "%s"
// and "%d" take the arguments in order.
#include <string>
#include <string_view>
#include <vector>

#include "core/MsgLangRes.h"

// The text of `key`; the key itself when it is unknown.
std::u16string TossText(std::string_view key);
// TossText(key) with each "%s" or "%d" replaced by the next argument.
std::u16string TossText(std::string_view key, const std::vector<std::u16string>& args);
// The count text `key` ("%d Nachrichten", "1 Nachricht") for `count`.
std::u16string TossCount(std::string_view key, long long count);
