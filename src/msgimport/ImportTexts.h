#pragma once
// The texts the readers of foreign bases name damage with, by their
// language keys, in the current language (built in: German), as UTF-8;
// each "%s" takes the next argument.
#include <string>
#include <string_view>
#include <vector>

std::string ImportText(std::string_view key, const std::vector<std::string>& args = {});
