#pragma once
// Texts of the automation's stored forms: written wide (any character), read
// wide or, from older configurations, as 8-bit Windows-1252 texts.
#include <string>

class TWinRegistry;

std::u16string ReadStoredText(const TWinRegistry& store, const std::string& key, const std::string& name,
                              const std::u16string& def);
