#pragma once
// The texts the message base puts to the user (questions about area files
// and failed writes), by their language keys, in the current language
// (built in: German). "%s" takes the arguments in order.
#include <string>
#include <string_view>
#include <vector>

std::u16string StorageText(std::string_view key, const std::vector<std::u16string>& args);
