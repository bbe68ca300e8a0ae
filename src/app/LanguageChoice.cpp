#include "app/LanguageChoice.h"

#include <ostream>
#include <system_error>

#include "app/ConsoleText.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_BadName", u"%s \"%s\" nennt keine Sprache (ein Name ohne \"/\", \"\\\" und \"..\"); siehe harbinet --help"},
    {"MSG_NoFile", u"Die Sprache \"%s\" hat keine Datei %s; es gelten die eingebauten Texte"},
};
const TsmlMsgLangRes Messages("TLanguageChoice", Texts);
}  // namespace

std::string TLanguageChoice::RefusedText() const {
  return ConsoleText(Messages, "MSG_BadName", {RefusedSource, RefusedName});
}

TLanguageChoice ChooseLanguage(const std::optional<std::string>& option, const std::optional<std::string>& environment,
                               const std::optional<std::string>& stored) {
  TLanguageChoice choice;
  for (const auto& [source, name] : {std::pair{"--lang", &option}, std::pair{"HARBINET_LANG", &environment}}) {
    if (!*name) continue;
    if (ValidLanguageName(**name)) {
      choice.Name = **name;
      return choice;
    }
    if (choice.RefusedSource.empty()) {
      choice.RefusedSource = source;
      choice.RefusedName = **name;
    }
  }
  choice.Name = stored && ValidLanguageName(*stored) ? *stored : LanguageForLocale();
  return choice;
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
