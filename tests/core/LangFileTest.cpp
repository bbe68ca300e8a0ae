/*
 * Tests how language files are parsed into TLangFile, including character sets, odd lines and
 * files that are refused. It covers the placeholder check that keeps mismatched translations out
 * and the auto-create mode that writes the built-in texts of missing keys. It checks how language
 * files are found and named on disk and how the locale picks the default language. It also checks
 * that TsmlMsgLangRes messages follow the language set by SetCurrentLanguage and fall back to
 * their built-in texts.
 */
#include "core/LangFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "core/Language.h"
#include "core/MsgLangRes.h"

namespace {
// Widens each byte to one char16_t, so it only gives the right text for ASCII input.
std::u16string U(std::string_view s) { return std::u16string(s.begin(), s.end()); }

TEST(LangFile, ValuesAreReadAsTheFileGivesThem) {
  // The input has a UTF-8 byte order mark, a comment, both CRLF and LF endings, quoting, escapes,
  // blanks around keys and values, a key given twice, a line with no '=', and a section repeated
  // in other case.
  TLangFile file = TLangFile::Parse(
      "\xEF\xBB\xBF; a comment\n"
      "[TMainForm]\r\n"
      "BtnOK_Caption=OK\r\n"
      "Quoted_Caption=\"  two blanks  \"\n"
      "Lone_Caption=\"\n"
      "Empty_Caption=\n"
      "Multi_Caption=first\\nsecond \\\\n not a break\n"
      "  Spaced_Caption  =  value with end blanks   \n"
      "Twice_Caption=one\n"
      "twice_caption=two\n"
      "no equals sign here\n"
      "[tmainform]\n"
      "Later_Caption=merged\n"
      "[Other]\n"
      "Umlaut_Caption=Gr\xC3\xB6\xC3\x9F" "e\n");
  // The rows show the parse rules. Quotes are stripped only when they enclose the value, so a lone
  // quote stays. \n becomes a line break but \\n stays a backslash and n. The later of two equal
  // keys wins, and a repeated section merges into the first. A missing section or key reads as
  // empty.
  struct {
    const char* Section;
    const char* Key;
    std::u16string Expected;
  } cases[] = {
      {"TMainForm", "BtnOK_Caption", u"OK"},
      {"tmainform", "btnok_caption", u"OK"},  // ASCII case does not matter
      {"TMainForm", "Quoted_Caption", u"  two blanks  "},
      {"TMainForm", "Lone_Caption", u"\""},
      {"TMainForm", "Empty_Caption", u""},
      {"TMainForm", "Multi_Caption", u"first\nsecond \\n not a break"},
      {"TMainForm", "Spaced_Caption", u"value with end blanks"},
      {"TMainForm", "Twice_Caption", u"two"},
      {"TMainForm", "Later_Caption", u"merged"},
      {"TMainForm", "Missing_Caption", u""},
      {"Other", "Umlaut_Caption", u"Größe"},
      {"Missing", "BtnOK_Caption", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(file.Value(c.Section, c.Key), c.Expected) << c.Section << " " << c.Key;
  // Each section is listed once, with its first spelling, in file order.
  EXPECT_EQ(file.Sections(), (std::vector<std::string>{"TMainForm", "Other"}));
}

TEST(LangFile, AFileThatIsNotUtf8IsReadAsWindows1252) {
  TLangFile file = TLangFile::Parse("[T]\nK=Gr\xF6\xDF" "e \x80\n");
  // Bytes that are not valid UTF-8 are decoded as Windows-1252, where 0x80 is the euro sign.
  EXPECT_EQ(file.Value("T", "K"), u"Größe €");
}

TEST(LangFile, MissingAndUnusableFilesChangeNoText) {
  TTempDir dir;
  EXPECT_TRUE(TLangFile::Load(dir.Path() / "lang_None.ini").Empty());
  EXPECT_TRUE(TLangFile::Load(dir.Path()).Empty());  // a directory
  std::filesystem::path huge = dir.Path() / "lang_Huge.ini";
  std::ofstream(huge) << "[T]\n";
  // The file is padded to 9 MiB. A file this large loads as empty, as a missing file or a
  // directory does.
  std::filesystem::resize_file(huge, 9u << 20);
  EXPECT_TRUE(TLangFile::Load(huge).Empty());
}

TEST(LangFile, TranslationsWithOtherPlaceholdersAreNotUsed) {
  struct {
    const char16_t* BuiltIn;
    const char16_t* Translated;
    bool Match;
  } cases[] = {
      {u"%d von %d", u"%d of %d", true},
      {u"%d von %d", u"%s of %d", false},
      {u"%d von %d", u"%d", false},
      {u"%s", u"%s%s%s%n", false},
      {u"100%% %s", u"%s at 100%%", true},
      {u"%5.2f MB", u"%5.2F MiB", true},
      {u"Keine", u"None", true},
      {u"Keine", u"None %s", false},
  };
  // A translation is usable only when its placeholders agree with the built-in text's. %% does not
  // count, and %5.2f matches %5.2F. A different letter, a missing placeholder or an extra %n
  // fails.
  for (const auto& c : cases) EXPECT_EQ(PlaceholdersMatch(c.BuiltIn, c.Translated), c.Match);
  TLangFile file = TLangFile::Parse("[T]\nGood=%d of %d\nBad=%s of %d %n\n");
  EXPECT_EQ(ReadText(file, "T", "Good", u"%d von %d"), u"%d of %d");
  // ReadText returns an empty text for a translation it refuses.
  EXPECT_EQ(ReadText(file, "T", "Bad", u"%d von %d"), u"");
}

TEST(LangFile, AutoCreateWritesTheBuiltInTextOfMissingKeysAndReadsThemBack) {
  TTempDir dir;
  TLangFile file(dir.Path() / "DefLang.ini");
  TLangSwitches create{.AutoCreateMode = true};
  const std::pair<const char*, std::u16string_view> texts[] = {
      {"A_Caption", u"Datei"}, {"B_Caption", u" Sprache "}, {"C_Caption", u"Zeile 1\nZeile 2"},
      {"D_Caption", u"C:\\new"}, {"E_Caption", u""}, {"F_Caption", u"\"zitiert\""}};
  // In auto-create mode a missing key reads as empty, and its built-in text is written into the
  // file. The texts cover end blanks, a line break, a backslash, an empty text and quotes, which
  // must all load back unchanged after Save.
  for (const auto& [key, text] : texts) EXPECT_EQ(ReadText(file, create, "TForm", key, text), u"");
  file.Save();

  TLangFile again = TLangFile::Load(dir.Path() / "DefLang.ini");
  for (const auto& [key, text] : texts) {
    EXPECT_TRUE(again.Has("TForm", key)) << key;
    EXPECT_EQ(again.Value("TForm", key), text) << key;
  }
  // A key that is there already is neither written again nor replaced.
  TLangFile present = TLangFile::Parse("[TForm]\nA_Caption=File\n");
  EXPECT_EQ(ReadText(present, create, "TForm", "A_Caption", u"Datei"), u"File");
  EXPECT_EQ(present.Text(), "[TForm]\nA_Caption=File\n");

  TLangFile skipEmpty;
  // IgnoreEmptyString writes nothing for an empty built-in text.
  ReadText(skipEmpty, {.AutoCreateMode = true, .IgnoreEmptyString = true}, "T", "E", u"");
  EXPECT_FALSE(skipEmpty.Has("T", "E"));
  TLangFile bracket;
  ReadText(bracket, {.AutoCreateMode = true, .AddBracket = true}, "T", "K", u"Text");
  // AddBracket writes the value inside double quotes.
  EXPECT_EQ(bracket.Text(), "[T]\nK=\"Text\"\n");
  TLangFile readOnly;
  // Without AutoCreateMode, nothing is written.
  ReadText(readOnly, TLangSwitches{}, "T", "K", u"Text");
  EXPECT_TRUE(readOnly.Empty());
}

TEST(Language, FilesAreFoundOnlyByTheirNamingRule) {
  TTempDir dir;
  for (const char* name : {"lang_B.ini", "lang_A.ini", "lang_.ini", "language_C.ini", "lang_D.txt", "DefLang.ini"})
    std::ofstream(dir.Path() / name) << "[T]\n";
  std::filesystem::create_directory(dir.Path() / "lang_Dir.ini");
  // Only regular files named lang_<name>.ini with a non-empty name count. Names come back sorted,
  // without prefix or extension. A missing directory gives an empty list.
  EXPECT_EQ(AvailableLanguages(dir.Path()), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(AvailableLanguages(dir.Path() / "missing").empty());
}

TEST(Language, NamesThatWouldLeaveTheDirectoryAreRefused) {
  // Empty and dot names, separators of either kind and a line break are refused. The path is then
  // empty, and loading gives an empty file.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "a\nb"}) {
    EXPECT_FALSE(ValidLanguageName(bad)) << bad;
    EXPECT_TRUE(LanguageFilePath("/data", bad).empty()) << bad;
    EXPECT_TRUE(LoadLanguage("/data", bad)->Empty());
  }
  EXPECT_EQ(LanguageFilePath("/data", "English"), std::filesystem::path("/data/lang_English.ini"));
  // A UTF-8 name outside ASCII is kept byte for byte in the path.
  EXPECT_EQ(LanguageFilePath("/data", "Fran\xC3\xA7" "ais"), std::filesystem::path("/data/lang_Fran\xC3\xA7" "ais.ini"));
}

TEST(Language, TheLocaleChoosesGermanOrEnglish) {
  struct {
    const char* All;
    const char* Messages;
    const char* Lang;
    const char* Expected;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "Deutsch"},  {nullptr, nullptr, "de", "Deutsch"},
      {nullptr, nullptr, "de_AT@euro", "Deutsch"},   {nullptr, nullptr, "en_US.UTF-8", "English"},
      {nullptr, nullptr, "desert", "English"},       {nullptr, nullptr, nullptr, "English"},
      {nullptr, "de_CH.UTF-8", "en_GB", "Deutsch"},  {"C", "de_DE", "de_DE", "English"},
      {"", "", "de_DE", "Deutsch"},
  };
  // Sets or removes the variable, so a null in the table means unset.
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1); else unsetenv(name);
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty variable counts as unset.
  // Only a de language code selects Deutsch: de_AT@euro does and desert does not. C in LC_ALL
  // gives English.
  for (const auto& c : cases) {
    set("LC_ALL", c.All);
    set("LC_MESSAGES", c.Messages);
    set("LANG", c.Lang);
    EXPECT_EQ(LanguageForLocale(), c.Expected) << (c.Lang ? c.Lang : "-");
  }
  // Removes the variables so that later tests do not see them.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// Built-in messages looked up by name in the TTestWindow section.
const TMsgText TestTexts[] = {
    {"Msg_Copies", u"In %d Areas"},
    {"Msg_None", u"Keine"},
    {"Msg_Pair", u"%s an %s"},
};
const TsmlMsgLangRes TestMessages("TTestWindow", TestTexts);

TEST(MsgLangRes, MessagesFollowTheCurrentLanguageByTheirBuiltInNamesOnly) {
  EXPECT_EQ(TestMessages.Msg("Msg_Copies"), u"In %d Areas");
  // Only keys of TTestWindow apply. The TOtherWindow entry and the key missing from TestTexts give
  // no message of their own.
  SetCurrentLanguage(std::make_shared<TLangFile>(TLangFile::Parse(
      "[TTestWindow]\nMsg_Copies=In %d areas\nMsg_None=\nMsg_Pair=%s to %s %s\nMsg_Unknown=Added\n"
      "[TOtherWindow]\nMsg_None=Nothing\n")));
  EXPECT_EQ(TestMessages.Msg("Msg_Copies"), u"In %d areas");
  EXPECT_EQ(TestMessages.Msg("Msg_None"), u"Keine");        // empty value: built-in
  EXPECT_EQ(TestMessages.Msg("Msg_Pair"), u"%s an %s");     // other placeholders: built-in
  EXPECT_EQ(TestMessages.Msg("Msg_Unknown"), u"");          // not in the list: empty
  EXPECT_EQ(TestMessages.Format("Msg_Copies", {U("3")}), u"In 3 areas");
  // A placeholder with no argument left becomes empty text.
  EXPECT_EQ(TestMessages.Format("Msg_Pair", {U("A")}), u"A an ");
  // A null language brings the built-in texts back.
  SetCurrentLanguage(nullptr);
  EXPECT_EQ(TestMessages.Msg("Msg_Copies"), u"In %d Areas");

  TLangFile created;
  // AutoCreate writes every built-in message of the window, in list order.
  TestMessages.AutoCreate(created, {.AutoCreateMode = true});
  EXPECT_EQ(created.Text(), "[TTestWindow]\nMsg_Copies=In %d Areas\nMsg_None=Keine\nMsg_Pair=%s an %s\n");
  auto all = TsmlMsgLangRes::All();
  EXPECT_NE(std::find(all.begin(), all.end(), &TestMessages), all.end());
}

TEST(MsgLangRes, FillingPlaceholdersNeverReadsPastTheArguments) {
  // %% gives one %, and a placeholder with no argument left or %n gives nothing. A lone trailing %
  // stays. Width and alignment are dropped, not applied.
  EXPECT_EQ(FillPlaceholders(u"%d von %d, 100%%", {U("1"), U("2")}), u"1 von 2, 100%");
  EXPECT_EQ(FillPlaceholders(u"%s%s%s%n%", {U("x")}), u"x%");
  EXPECT_EQ(FillPlaceholders(u"%5d|%-3s|", {U("7"), U("ab")}), u"7|ab|");
}
}  // namespace
