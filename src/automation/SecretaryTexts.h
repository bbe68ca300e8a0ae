#pragma once
// The report texts of the filters, in the current language (built in: German).
#include <string>
#include <string_view>
#include <vector>

std::u16string SecretaryText(std::string_view key, const std::vector<std::u16string>& args = {});
