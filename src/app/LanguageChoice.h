#pragma once
// The language of one run. --lang wins over $HARBINET_LANG, both over the
// language the profile has chosen; a profile that has chosen none yet speaks
// the locale's language, and its first start stores that one so it is never
// guessed again. --lang and $HARBINET_LANG hold for one run and are never
// stored.
#include <iosfwd>
#include <optional>
#include <string>

#include "core/Profile.h"

struct TLanguageChoice {
  std::string Name;  // the language of the run
  // Set when --lang or $HARBINET_LANG names no valid language (a usage
  // error): where the name came from, and the name. Name is then chosen
  // from the other sources.
  std::string RefusedSource, RefusedName;

  // The usage error's line in the current language.
  std::string RefusedText() const;
};

// `option` is --lang, `environment` $HARBINET_LANG (none when empty),
// `stored` the profile's choice. The name that wins must be valid: an
// invalid one is refused and the next source speaks the error. A stored
// name that cannot name a language file counts as none.
TLanguageChoice ChooseLanguage(const std::optional<std::string>& option, const std::optional<std::string>& environment,
                               const std::optional<std::string>& stored);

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
