#include "app/LanguageChoice.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "app/ConsoleText.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_BadName", u"%s \"%s\" nennt keine der mitgelieferten Sprachen: %s"},
    {"MSG_NoFile", u"Die Sprache \"%s\" hat keine Datei %s; es gelten die eingebauten Texte"},
};
const TsmlMsgLangRes Messages("TLanguageChoice", Texts);
}  // namespace

std::string TLanguageChoice::RefusedText() const {
  std::string names;
  for (const std::string& name : Shipped) names += (names.empty() ? "" : ", ") + name;
  return ConsoleText(Messages, "MSG_BadName", {RefusedSource, RefusedName, names});
}

TLanguageChoice ChooseLanguage(const std::optional<std::string>& option, const std::optional<std::string>& environment,
                               const std::optional<std::string>& stored, const std::vector<std::string>& shipped) {
  // The short codes name the two languages that come with the program.
  const auto full = [](const std::string& name) {
    const std::string lower = AsciiLower(name);
    return lower == "de" ? std::string(BuiltInLanguage) : lower == "en" ? std::string(EnglishLanguage) : name;
  };
  const auto find = [&shipped, &full](const std::string& name) {
    return std::ranges::find(shipped, AsciiLower(full(name)), [](const std::string& s) { return AsciiLower(s); });
  };
  TLanguageChoice choice;
  for (const auto& [source, name] : {std::pair{"--lang", &option}, std::pair{"HARBINET_LANG", &environment}}) {
    if (!*name) continue;
    if (auto found = find(**name); found != shipped.end()) {
      choice.Name = *found;
      return choice;
    }
    if (choice.RefusedSource.empty()) {
      choice.RefusedSource = source;
      choice.RefusedName = **name;
      choice.Shipped = shipped;
    }
  }
  if (stored && ValidLanguageName(*stored)) {
    auto found = find(*stored);
    choice.Name = found != shipped.end() ? *found : *stored;
  } else {
    choice.Name = LanguageForLocale();
  }
  return choice;
}

std::vector<std::string> ShippedLanguages(const std::filesystem::path& installDir) {
  std::vector<std::string> names = AvailableLanguages(installDir);
  if (std::ranges::find(names, BuiltInLanguage) == names.end()) names.push_back(BuiltInLanguage);
  std::ranges::sort(names);
  return names;
}

std::optional<std::string> StoredLanguage(const TProfile& profile) {
  try {
    TWinRegistry registry;
    registry.Load(profile.ConfigFile());
    return StoredLanguage(registry);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void SpeakLanguage(const TProfile& profile, const std::string& name, std::ostream& err) {
  SetLanguageDirectory(profile.InstallDir);
  SetCurrentLanguage(LoadLanguage(profile.InstallDir, name));
  const auto file = LanguageFilePath(profile.InstallDir, name);
  std::error_code ec;
  if (name != BuiltInLanguage && !std::filesystem::is_regular_file(file, ec))
    ErrorLine(err, ConsoleText(Messages, "MSG_NoFile", {name, file.string()}));
}

void StoreFirstLanguage(const TProfile& profile) {
  TWinRegistry registry;
  registry.Load(profile.ConfigFile());
  if (StoreFirstLanguage(registry)) registry.Save(profile.ConfigFile());
}
