#pragma once
// The language the program speaks now. Windows and the engine's message
// lists read it whenever they need a text, from any thread; the user
// interface replaces it when the user chooses another language.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LangFile.h"

std::shared_ptr<const TLangFile> CurrentLanguage();
void SetCurrentLanguage(std::shared_ptr<const TLangFile> file);

// The directory of the language files (the install data), set at start.
void SetLanguageDirectory(std::filesystem::path dir);
std::filesystem::path LanguageDirectory();

// A language name that can name a file "lang_NAME.ini" in one directory:
// not empty, no path separators, no "..", no control characters.
bool ValidLanguageName(std::string_view name);
// `dir`/"lang_NAME.ini"; empty for a name that is not valid.
std::filesystem::path LanguageFilePath(const std::filesystem::path& dir, std::string_view name);
// Loads the language NAME from `dir`; an invalid name or a missing file
// gives an empty language (the built-in texts).
std::shared_ptr<const TLangFile> LoadLanguage(const std::filesystem::path& dir, std::string_view name);
// The NAMEs of the files "lang_NAME.ini" in `dir`, sorted.
std::vector<std::string> AvailableLanguages(const std::filesystem::path& dir);

// The built-in language's name, and the language a profile starts with when
// it has chosen none: German for a German locale (LC_ALL, LC_MESSAGES, LANG
// in that order, the first one set), English otherwise.
inline constexpr const char* BuiltInLanguage = "Deutsch";
inline constexpr const char* EnglishLanguage = "English";
std::string LanguageForLocale();
