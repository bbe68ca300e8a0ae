// The language of a run through the real program: an installed copy (the
// binary beside share/harbinet) with language files of the test's own, a
// profile of the test's own and the locale, --lang and HARBINET_LANG set
// per run.
#include <gtest/gtest.h>

#include <algorithm>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {
// The program installed into a fresh directory: bin/harbinet and
// bin/harbinet-desktop (hard links to the built binaries, else copies) and
// share/harbinet, where they look for their language files.
class TInstall {
public:
  TInstall() {
    fs::create_directories(dir_.Path() / "bin");
    fs::create_directories(Data());
    for (const fs::path& built : {fs::path(Program), fs::path(Program).parent_path() / "harbinet-desktop"}) {
      const fs::path installed = dir_.Path() / "bin" / built.filename();
      std::error_code ec;
      fs::create_hard_link(built, installed, ec);
      if (ec) fs::copy_file(built, installed);
    }
  }
  fs::path Binary() const { return dir_.Path() / "bin" / "harbinet"; }
  fs::path Data() const { return dir_.Path() / "share" / "harbinet"; }
  void AddLanguage(const std::string& name, const std::string& text) const {
    WriteFileText(Data() / ("lang_" + name + ".ini"), text);
  }

  // A run with the profile `home`, the locale "C" and no HARBINET_LANG
  // unless `env` says otherwise.
  TProcessResult Run(const fs::path& home, std::vector<std::string> args, std::vector<std::string> env = {}) const {
    args.insert(args.begin(), Binary().string());
    env.insert(env.begin(), {"HARBINET_HOME=" + home.string(), "HARBINET_LANG=", "LC_ALL=C", "LC_MESSAGES=", "LANG="});
    return RunProcess(args, env);
  }

private:
  TTempDir dir_;
};

// A language that shows `marker` as the first line of --help, as the first
// heading of "area list" and as the desktop program's "no display" line.
std::string MarkedLanguage(const std::string& marker) {
  return "[TCommandLine]\nMSG_UsageSynopsis=" + marker + "\n[TAreaCommands]\nMSG_ColArea=" + marker +
         "\n[TDesktopProgram]\nMSG_NoDisplay=" + marker + "\n";
}

// An installed copy speaking five marked languages.
void AddMarkedLanguages(const TInstall& install) {
  for (const char* name : {"Deutsch", "English", "Option", "Variable", "Stored"}) install.AddLanguage(name, MarkedLanguage(name));
}

void StoreLanguage(const fs::path& home, const std::string& name) {
  WriteFileText(home / "harbinet.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Display]\r\n"
                                       "\"Language\"=\"" + name + "\"\r\n");
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
}  // namespace

TEST(Language, OptionOverVariableOverStoredOverLocale) {
  TInstall install;
  AddMarkedLanguages(install);
  struct {
    std::vector<std::string> options;
    std::vector<std::string> env;
    const char* stored;  // nullptr: a profile never started
    const char* expected;
  } cases[] = {
      {{"--lang", "Option"}, {"HARBINET_LANG=Variable", "LC_ALL=de_DE.UTF-8"}, "Stored", "Option"},
      {{"--lang=Option"}, {"HARBINET_LANG=Variable"}, nullptr, "Option"},
      {{}, {"HARBINET_LANG=Variable", "LC_ALL=de_DE.UTF-8"}, "Stored", "Variable"},
      {{}, {"LC_ALL=de_DE.UTF-8"}, "Stored", "Stored"},
      {{}, {"LC_ALL=de_DE.UTF-8"}, nullptr, "Deutsch"},
      {{}, {"LANG=de_AT.UTF-8"}, nullptr, "English"},  // LC_ALL=C comes first
      {{}, {"LC_ALL=", "LANG=de_AT.UTF-8"}, nullptr, "Deutsch"},
      {{}, {}, nullptr, "English"},
  };
  for (const auto& c : cases) {
    TTempDir home;
    if (c.stored) StoreLanguage(home.Path(), c.stored);
    std::vector<std::string> args = c.options;
    args.push_back("--help");
    TProcessResult help = install.Run(home.Path(), args, c.env);
    EXPECT_EQ(help.Status, 0) << help.Err;
    EXPECT_TRUE(StartsWith(help.Out, std::string(c.expected) + "\n")) << c.expected << ": " << help.Out;
    EXPECT_TRUE(help.Err.empty()) << help.Err;
    EXPECT_EQ(fs::exists(home.Path() / "harbinet.reg"), c.stored != nullptr) << "--help stores nothing";
  }
}

TEST(Language, TheFirstStartStoresTheLocaleLanguageAndLaterRunsKeepIt) {
  TInstall install;
  AddMarkedLanguages(install);
  TTempDir home;
  CreateEmptyProfile(home.Path());
  const fs::path store = home.Path() / "harbinet.reg";
  TProcessResult first = install.Run(home.Path(), {"area", "list"}, {"LC_ALL=de_DE.UTF-8"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_TRUE(StartsWith(first.Out, "Deutsch ")) << first.Out;
  const std::string stored = ReadFileText(store);
  EXPECT_NE(stored.find("\"Language\"=\"Deutsch\""), std::string::npos) << stored;

  // Another locale later changes nothing; --lang holds for its run only.
  TProcessResult later = install.Run(home.Path(), {"area", "list"}, {"LC_ALL=en_US.UTF-8"});
  EXPECT_TRUE(StartsWith(later.Out, "Deutsch ")) << later.Out;
  TProcessResult once = install.Run(home.Path(), {"--lang", "Option", "area", "list"});
  EXPECT_TRUE(StartsWith(once.Out, "Option ")) << once.Out;
  EXPECT_EQ(ReadFileText(store), stored);
  // The desktop program speaks it too.
  TProcessResult desktop = install.Run(home.Path(), {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
  EXPECT_EQ(desktop.Status, 1);
  EXPECT_EQ(desktop.Err, "harbinet: Deutsch\n");

  // What a first start with --lang stores is the locale's language.
  TTempDir other;
  CreateEmptyProfile(other.Path());
  EXPECT_EQ(install.Run(other.Path(), {"--lang", "Option", "area", "list"}).Status, 0);
  EXPECT_NE(ReadFileText(other.Path() / "harbinet.reg").find("\"Language\"=\"English\""), std::string::npos);

  // An imported Windows configuration keeps the language it names.
  TTempDir imported, scratch;
  StoreLanguage(scratch.Path(), "Deutsch");
  TProcessResult import = install.Run(imported.Path(), {"config", "import", (scratch.Path() / "harbinet.reg").string()});
  ASSERT_EQ(import.Status, 0) << import.Err;
  TProcessResult afterImport = install.Run(imported.Path(), {"area", "list"});
  EXPECT_TRUE(StartsWith(afterImport.Out, "Deutsch ")) << afterImport.Out;
}

TEST(Language, NamesThatCannotNameALanguageFileAreUsageErrors) {
  TInstall install;
  AddMarkedLanguages(install);
  struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string named;  // in the error line
  } cases[] = {
      {{"--lang", "../etc/x", "area", "list"}, {}, "\"../etc/x\""},
      {{"--lang=a/b", "--help"}, {}, "\"a/b\""},
      {{"area", "list"}, {"HARBINET_LANG=.."}, "HARBINET_LANG \"..\""},
      {{"--lang="}, {}, "--lang"},
      {{"--lang"}, {}, "--lang"},
      // A name without a shipped file never gives a run in the built-in texts.
      {{"--lang", "Klingon", "area", "list"}, {}, "\"Klingon\" nennt keine der mitgelieferten Sprachen: Deutsch, "
                                                  "English, Option, Stored, Variable"},
      {{"post"}, {"HARBINET_LANG=Englisch"}, "HARBINET_LANG \"Englisch\""},
  };
  for (const auto& c : cases) {
    TTempDir home;
    TProcessResult r = install.Run(home.Path(), c.args, c.env);
    EXPECT_EQ(r.Status, 2) << c.named;
    EXPECT_NE(r.Err.find(c.named), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_FALSE(fs::exists(home.Path() / "harbinet.reg"));
  }
}

TEST(Language, ShippedNamesAreTakenInAnyCase) {
  TInstall install;
  AddMarkedLanguages(install);
  TTempDir home;
  for (const char* name : {"english", "ENGLISH", "English"}) {
    TProcessResult help = install.Run(home.Path(), {"--lang", name, "--help"});
    EXPECT_TRUE(StartsWith(help.Out, "English\n")) << name << ": " << help.Out << help.Err;
  }
}

TEST(Language, AStoredNameWithoutAFileSpeaksTheBuiltInTextsAndSaysSo) {
  TInstall install;
  TTempDir home;
  StoreLanguage(home.Path(), "Klingon");
  TProcessResult r = install.Run(home.Path(), {"area", "list"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(StartsWith(r.Out, "AREA     TYP")) << r.Out;
  EXPECT_EQ(r.Err, "harbinet: Die Sprache \"Klingon\" hat keine Datei " + (install.Data() / "lang_Klingon.ini").string() +
                       "; es gelten die eingebauten Texte\n");
}

// Translations whose placeholders differ from the built-in text's are not
// used: every line comes out as the built-in one.
TEST(Language, TranslationsWithOtherPlaceholdersFallBackToTheBuiltInTexts) {
  const std::string hostile = "%s%s%s%n";
  std::string file;
  const std::pair<const char*, std::vector<const char*>> keys[] = {
      {"TCommandLine", {"MSG_UnknownOption", "MSG_SeeHelp", "MSG_UsageSynopsis", "MSG_UsageIntro", "MSG_UsageOptions",
                        "MSG_UsageCommands", "MSG_UsageProfile"}},
      {"THeadlessCommands", {"MSG_UnknownCommand"}},
      {"TAreaCommands", {"MSG_ColArea", "MSG_ColType", "MSG_ColMessages", "MSG_ColUnread", "MSG_NotANumber",
                         "MSG_NoSuchArea", "MSG_NoMessages", "MSG_Usage"}},
  };
  for (const auto& [section, names] : keys) {
    file += "[" + std::string(section) + "]\n";
    for (const char* name : names) file += std::string(name) + "=" + hostile + "\n";
  }
  TInstall install;
  install.AddLanguage("Hostile", file);
  TTempDir home;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--help"}, {"--bogus"}, {"frobnicate", "%n"}, {"area", "list"},
        {"area", "read", "NO%sWHERE"}, {"area", "read", "NETMAIL"}, {"area", "read", "NETMAIL", "%d"}, {"area"}}) {
    std::vector<std::string> hostileArgs = {"--lang", "Hostile"}, builtInArgs = {"--lang", "Deutsch"};
    hostileArgs.insert(hostileArgs.end(), command.begin(), command.end());
    builtInArgs.insert(builtInArgs.end(), command.begin(), command.end());
    TProcessResult translated = install.Run(home.Path(), hostileArgs);
    TProcessResult builtIn = install.Run(home.Path(), builtInArgs);
    EXPECT_EQ(translated.Status, builtIn.Status) << command[0];
    EXPECT_EQ(translated.Out, builtIn.Out) << command[0];
    EXPECT_NE(translated.Err.find(builtIn.Err), std::string::npos) << translated.Err << "\n---\n" << builtIn.Err;
  }
}
