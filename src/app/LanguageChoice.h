#pragma once
// The language of one run. --lang wins over $HARBINET_LANG, both over the
// language the profile has chosen; a profile that has chosen none yet speaks
// the locale's language, and its first start stores that one so it is never
// guessed again. --lang and $HARBINET_LANG hold for one run and are never
// stored, and each must name a shipped language (in any case).
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/Profile.h"

struct TLanguageChoice {
  std::string Name;  // the language of the run
  // Set when --lang or $HARBINET_LANG names no shipped language (a usage
  // error): where the name came from, the name and the shipped names. Name
  // is then chosen from the other sources.
  std::string RefusedSource, RefusedName;
  std::vector<std::string> Shipped;

  // The usage error's line in the current language.
  std::string RefusedText() const;
};

// `option` is --lang, `environment` $HARBINET_LANG (none when empty),
// `stored` the profile's choice, `shipped` the languages that come with the
// program. The name that wins must be one of `shipped`, compared without
// regard to ASCII case (the shipped spelling is used): another is refused
// and the next source speaks the error. A stored name that cannot name a
// language file counts as none.
TLanguageChoice ChooseLanguage(const std::optional<std::string>& option, const std::optional<std::string>& environment,
                               const std::optional<std::string>& stored, const std::vector<std::string>& shipped);

// The built-in language and those with a file in `installDir`, sorted.
std::vector<std::string> ShippedLanguages(const std::filesystem::path& installDir);

// The language stored in the profile's configuration file, read without
// the instance lock; none when there is none or the file cannot be read.
std::optional<std::string> StoredLanguage(const TProfile& profile);

// Makes `name` the current language, from the install directory's files; a
// language other than the built-in one without a file is said on `err` and
// the built-in texts are used.
void SpeakLanguage(const TProfile& profile, const std::string& name, std::ostream& err);

// At a profile's first start writes the language it starts with into its
// configuration file; a profile that has chosen one is left alone. Needs
// the instance lock; throws what loading or saving the store throws.
void StoreFirstLanguage(const TProfile& profile);
