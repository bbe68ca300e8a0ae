#pragma once
// The built-in (German) texts of the import: report lines, captions and the
// report message, looked up by their language keys. "%s" and "%d" take the
// arguments in order.
#include <string>
#include <string_view>
#include <vector>

// The text of `key`; the key itself when it is unknown.
std::u16string TossText(std::string_view key);
// TossText(key) with each "%s" or "%d" replaced by the next argument.
std::u16string TossText(std::string_view key, const std::vector<std::u16string>& args);
std::u16string NumberText(long long n);
