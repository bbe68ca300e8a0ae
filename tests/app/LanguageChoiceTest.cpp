// Which language a run speaks: --lang over $HARBINET_LANG over the stored
// choice over the locale; --lang and $HARBINET_LANG name a shipped language
// in any case.
#include "app/LanguageChoice.h"

#include <gtest/gtest.h>

#include "core/Language.h"

TEST(LanguageChoice, OptionOverVariableOverStoredOverLocale) {
  using TName = std::optional<std::string>;
  const std::string locale = LanguageForLocale();
  struct {
    TName option, environment, stored;
    std::string name, refusedSource;
  } cases[] = {
      {"Option", "Variable", "Stored", "Option", ""},
      {"oPTION", "Variable", "Stored", "Option", ""},
      {std::nullopt, "VARIABLE", "stored", "Variable", ""},
      {std::nullopt, "Variable", "Stored", "Variable", ""},
      {std::nullopt, std::nullopt, "Stored", "Stored", ""},
      {std::nullopt, std::nullopt, std::nullopt, locale, ""},
      // A name that wins must be valid; the next source speaks the error.
      {"../etc", "Variable", "Stored", "Variable", "--lang"},
      {"a/b", std::nullopt, std::nullopt, locale, "--lang"},
      {"Klingon", "Variable", "Stored", "Variable", "--lang"},
      {std::nullopt, "..", "Stored", "Stored", "HARBINET_LANG"},
      // A valid --lang wins over an invalid variable, which is then unused.
      {"Option", "a\\b", "Stored", "Option", ""},
      // A damaged store counts as no choice; a stored language without a
      // file stays chosen (the run says so).
      {std::nullopt, std::nullopt, "../../x", locale, ""},
      {std::nullopt, std::nullopt, "Klingon", "Klingon", ""},
  };
  for (const auto& c : cases) {
    const TLanguageChoice choice =
        ChooseLanguage(c.option, c.environment, c.stored, {"Deutsch", "Option", "Stored", "Variable"});
    const std::string trace = c.option.value_or("-") + " " + c.environment.value_or("-") + " " + c.stored.value_or("-");
    EXPECT_EQ(choice.Name, c.name) << trace;
    EXPECT_EQ(choice.RefusedSource, c.refusedSource) << trace;
    if (!c.refusedSource.empty()) {
      EXPECT_EQ(choice.RefusedName, c.refusedSource == "--lang" ? *c.option : *c.environment) << trace;
      EXPECT_NE(choice.RefusedText().find(choice.RefusedName), std::string::npos) << choice.RefusedText();
      EXPECT_NE(choice.RefusedText().find("Deutsch, Option, Stored, Variable"), std::string::npos);
    }
  }
}
