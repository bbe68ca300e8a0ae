#pragma once
// The texts of the export: report lines, captions and the report message,
// by their language keys, in the current language (built in: German).
#include <string>
#include <string_view>
#include <vector>

// The text of `key` with each "%s" or "%d" replaced by the next argument;
// the key itself when it is unknown.
std::u16string ExportText(std::string_view key, const std::vector<std::u16string>& args = {});
// The count text `key` ("%d Netmails", "1 Netmail") for `count`.
std::u16string ExportCount(std::string_view key, long long count);
