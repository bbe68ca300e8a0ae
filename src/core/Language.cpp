#include "core/Language.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex currentMutex;
std::filesystem::path& Directory() {
  static std::filesystem::path dir;
  return dir;
}
std::shared_ptr<const TLangFile>& Current() {
  static std::shared_ptr<const TLangFile> current = std::make_shared<TLangFile>();
  return current;
}
}  // namespace

std::shared_ptr<const TLangFile> CurrentLanguage() {
  std::lock_guard lock(currentMutex);
  return Current();
}

void SetCurrentLanguage(std::shared_ptr<const TLangFile> file) {
  if (!file) file = std::make_shared<TLangFile>();
  std::lock_guard lock(currentMutex);
  Current() = std::move(file);
}

void SetLanguageDirectory(std::filesystem::path dir) {
  std::lock_guard lock(currentMutex);
  Directory() = std::move(dir);
}

std::filesystem::path LanguageDirectory() {
  std::lock_guard lock(currentMutex);
  return Directory();
}

bool ValidLanguageName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

std::filesystem::path LanguageFilePath(const std::filesystem::path& dir, std::string_view name) {
  if (!ValidLanguageName(name)) return {};
  return dir / ("lang_" + std::string(name) + ".ini");
}

std::shared_ptr<const TLangFile> LoadLanguage(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path path = LanguageFilePath(dir, name);
  if (path.empty()) return std::make_shared<TLangFile>();
  return std::make_shared<TLangFile>(TLangFile::Load(path));
}

std::vector<std::string> AvailableLanguages(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string file = entry.path().filename().string();
    if (file.size() <= 9 || file.compare(0, 5, "lang_") != 0 || file.compare(file.size() - 4, 4, ".ini") != 0)
      continue;
    std::string name = file.substr(5, file.size() - 9);
    if (ValidLanguageName(name) && entry.is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LanguageForLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string_view v(value);
    return v.substr(0, 2) == "de" && (v.size() == 2 || v[2] == '_' || v[2] == '.' || v[2] == '@')
               ? BuiltInLanguage
               : EnglishLanguage;
  }
  return EnglishLanguage;
}
