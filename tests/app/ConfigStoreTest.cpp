// The configuration file from the outside: what `config import` and
// `config export` accept, refuse and write (run through the real program),
// and how a damaged counted list loads into the settings model.
#include <gtest/gtest.h>

#include <functional>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "core/TextHelpers.h"

namespace fs = std::filesystem;

namespace {
const std::string Root = "[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet";

TProcessResult RunHarbinet(const fs::path& home, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Program, "--home", home.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {BuiltInTexts});
}

// A profile whose configuration holds one name.
void ImportName(const fs::path& home, const fs::path& scratch) {
  WriteFileText(scratch, "REGEDIT4\r\n\r\n" + Root + "\\Names]\r\n\"Count\"=dword:00000001\r\n\"Name1\"=\"Jo Point\"\r\n");
  auto r = RunHarbinet(home, {"config", "import", scratch.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
}
}  // namespace

// A new profile gets its directories from the import, before any other command.
TEST(ConfigCommands, ImportIntoANewProfileCreatesItsDirectories) {
  TTempDir home, other;
  ImportName(home.Path(), other.Path() / "import.reg");
  for (const char* directory : {"Inbound", "Outbound", "Msgbase"})
    EXPECT_TRUE(fs::is_directory(home.Path() / directory)) << directory;
}

TEST(ConfigCommands, ExportToStandardOutputWritesWhatAFileGets) {
  TTempDir home, other;
  ImportName(home.Path(), other.Path() / "import.reg");
  auto toFile = RunHarbinet(home.Path(), {"config", "export", (other.Path() / "export.reg").string()});
  ASSERT_EQ(toFile.Status, 0) << toFile.Err;
  auto toOut = RunHarbinet(home.Path(), {"config", "export", "-"});
  ASSERT_EQ(toOut.Status, 0) << toOut.Err;
  EXPECT_EQ(toOut.Out, ReadFileText(other.Path() / "export.reg"));
  EXPECT_NE(toOut.Out.find("\"Name1\"=\"Jo Point\""), std::string::npos);
  EXPECT_TRUE(toOut.Err.empty()) << toOut.Err;
}

// Exports and the saved configuration go through a symbolic link into the
// file it points to; the link stays.
TEST(ConfigCommands, ExportAndImportWriteThroughSymbolicLinks) {
  TTempDir home, other;
  fs::create_directory(other.Path() / "real");
  const fs::path realStore = other.Path() / "real" / "harbinet.reg";
  WriteFileText(realStore, "REGEDIT4\r\n\r\n");
  fs::create_symlink(realStore, home.Path() / "harbinet.reg");
  ImportName(home.Path(), other.Path() / "import.reg");
  EXPECT_TRUE(fs::is_symlink(home.Path() / "harbinet.reg"));
  EXPECT_NE(ReadFileText(realStore).find("\"Name1\"=\"Jo Point\""), std::string::npos);

  const fs::path realExport = other.Path() / "real" / "export.reg";
  WriteFileText(realExport, "old");
  fs::create_symlink("real/export.reg", other.Path() / "export.reg");
  auto r = RunHarbinet(home.Path(), {"config", "export", (other.Path() / "export.reg").string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(fs::is_symlink(other.Path() / "export.reg"));
  EXPECT_EQ(ReadFileText(realExport), ReadFileText(realStore));
  EXPECT_EQ(std::distance(fs::directory_iterator(other.Path() / "real"), {}), 2);
}

// Key lines that name no key of the program are refused with their line;
// the configuration keeps every key.
TEST(ConfigCommands, ImportRefusesKeysOutsideTheProgram) {
  for (const std::string keyLine : {"[-]", "[-\\]", "[]", "[-HKEY_CURRENT_USER\\Software\\Fallowmere]",
                                    "[HKEY_CURRENT_USER\\Software\\Other]"}) {
    TTempDir home, other;
    ImportName(home.Path(), other.Path() / "import.reg");
    const std::string before = ReadFileText(home.Path() / "harbinet.reg");
    const fs::path import = other.Path() / "bad.reg";
    WriteFileText(import, "REGEDIT4\r\n\r\n" + Root + "\\Paths]\r\n\"Inbound\"=\"/in/\"\r\n" + keyLine + "\r\n\"A\"=\"1\"\r\n");
    auto r = RunHarbinet(home.Path(), {"config", "import", import.string()});
    EXPECT_EQ(r.Status, 1) << keyLine;
    EXPECT_EQ(r.Err.rfind("harbinet: " + import.string() + ":5: not a key of this program", 0), 0u) << r.Err;
    EXPECT_EQ(ReadFileText(home.Path() / "harbinet.reg"), before) << keyLine;
  }
}

// Import errors name the file and the line once; an unreadable
// configuration file is named in the error.
TEST(ConfigCommands, ErrorsNameTheFileAndTheLineOnce) {
  TTempDir home, other;
  const fs::path import = other.Path() / "import.reg";
  WriteFileText(import, "REGEDIT4\r\n\r\n" + Root + "\\Names]\r\n\"Count\"=dword:00000002\r\n\"Name2\"=dword:xyz\r\n");
  auto r = RunHarbinet(home.Path(), {"config", "import", import.string()});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "harbinet: " + import.string() +
                       ":5: bad dword (expected 1 to 8 hexadecimal digits); es wurde nichts importiert\n");

  const fs::path store = home.Path() / "harbinet.reg";
  WriteFileText(store, "REGEDIT4\r\n\r\n" + Root + "\\Names]\r\n\"Count\"=dword:zz\r\n");
  r = RunHarbinet(home.Path(), {"config", "export", "-"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "harbinet: " + store.string() + ":4: bad dword (expected 1 to 8 hexadecimal digits)\n");
  EXPECT_TRUE(r.Out.empty());
}

// A version 5 export's texts outside Windows-1252 are kept whole and come
// back out unchanged.
TEST(ConfigCommands, Utf16ImportKeepsEveryCharacter) {
  TTempDir home, other;
  const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Names]\r\n"
                              u"\"Count\"=dword:00000001\r\n\"Name1\"=\"\u0418\u0432\u0430\u043D\"\r\n";
  const fs::path import = other.Path() / "utf16.reg";
  WriteFileText(import, Utf16LeFileText(text));
  auto r = RunHarbinet(home.Path(), {"config", "import", import.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  auto first = RunHarbinet(home.Path(), {"config", "export", "-"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_NE(first.Out.find("\"Name1\"=hex:18,04,32,04,30,04,3d,04\r\n"), std::string::npos) << first.Out;

  WriteFileText(import, first.Out);
  r = RunHarbinet(home.Path(), {"config", "import", import.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(RunHarbinet(home.Path(), {"config", "export", "-"}).Out, first.Out);
}

// A Windows configuration keeps its accents in each form a Windows system
// exports it: UTF-16 ("Windows Registry Editor Version 5.00") and REGEDIT4 in
// the ANSI code page, as well as REGEDIT4 in UTF-8 as this system writes it.
TEST(ConfigCommands, AccentedNamesSurviveEveryExportForm) {
  const std::u16string body = u"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Names]\r\n"
                              u"\"Count\"=dword:00000001\r\n\"Name1\"=\"W\u00efndows Point\"\r\n"
                              u"[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Mailer]\r\n"
                              u"\"Name\"=\"B\u00fcro \u20ac\"\r\n";
  std::string ansi = "REGEDIT4";
  for (char16_t c : body) ansi += c == u'\u00ef' ? '\xEF' : c == u'\u00fc' ? '\xFC' : c == u'\u20ac' ? '\x80' : static_cast<char>(c);
  const struct {
    const char* Form;
    std::string Bytes;
    bool FromStandardInput;
  } forms[] = {
      {"UTF-16", Utf16LeFileText(u"Windows Registry Editor Version 5.00" + body), false},
      {"REGEDIT4 Windows-1252", ansi, false},
      {"REGEDIT4 UTF-8", "REGEDIT4" + Utf16ToUtf8(body), false},
      {"UTF-16 on standard input", Utf16LeFileText(u"Windows Registry Editor Version 5.00" + body), true},
  };
  for (const auto& form : forms) {
    TTempDir home, other;
    const fs::path file = other.Path() / "import.reg";
    WriteFileText(file, form.Bytes);
    auto r = form.FromStandardInput
                 ? RunProcess({Program, "--home", home.Path().string(), "config", "import", "-"}, {BuiltInTexts}, file)
                 : RunHarbinet(home.Path(), {"config", "import", file.string()});
    ASSERT_EQ(r.Status, 0) << form.Form << r.Err;
    auto show = RunHarbinet(home.Path(), {"config", "show"});
    EXPECT_NE(show.Out.find("Name:             W\u00efndows Point\n"), std::string::npos) << form.Form << show.Out;
    EXPECT_NE(show.Out.find("System:           B\u00fcro \u20ac\n"), std::string::npos) << form.Form << show.Out;
  }
}

// A counted list whose Count has no items behind it loads no phantom items,
// and the configuration saved afterwards holds none either.
TEST(ConfigStore, CountsWithoutItemsCreateNothing) {
  using TCounter = std::function<int(TSettingsModel&)>;
  const TCounter uplinks = [](TSettingsModel& m) { return m.Uplinks().Count(); };
  const TCounter mailboxes = [](TSettingsModel& m) { return m.Mailboxes().Count(); };
  const TCounter textGroups = [](TSettingsModel& m) { return m.TextGroups().Count(); };
  struct TCase {
    std::string key;  // holds Count 0xFFFF and nothing else
    TCounter count;
    int expected;  // items afterwards
    std::string savedKey;
    std::string others = {};  // further lines the case needs
  };
  const std::vector<TCase> cases = {
      {"UplinksW", uplinks, 1, "UplinksW"},  // the default uplink
      {"Uplinks", uplinks, 1, "UplinksW"},
      {"MailboxesW", mailboxes, 0, "MailboxesW"},
      {"Mailboxes", mailboxes, 0, "MailboxesW"},
      {"TextgroupsW", textGroups, 0, "TextgroupsW"},
      {"Textgroups", textGroups, 0, "TextgroupsW"},
      {"TextgroupsW\\Textgroup1\\Origins",
       [](TSettingsModel& m) { return static_cast<int>(m.TextGroups().Item(0)->Origins.size()); }, 0,
       "TextgroupsW\\Textgroup1\\Origins", Root + "\\TextgroupsW]\r\n\"Count\"=dword:00000001\r\n"},
      {"Packers", [](TSettingsModel& m) { return m.Packers().Count(); }, 5, "Packers"},  // the standard packers
      {"Names", [](TSettingsModel& m) { return static_cast<int>(m.Settings().Names.size()); }, 0, "Names"},
  };
  for (const auto& c : cases) {
    TTempDir home;
    const fs::path store = home.Path() / "harbinet.reg";
    WriteFileText(store, "REGEDIT4\r\n\r\n" + Root + "\\" + c.key + "]\r\n\"Count\"=dword:0000ffff\r\n" + c.others);
    TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
    model.LoadSettings();
    EXPECT_EQ(c.count(model), c.expected) << c.key;
    model.SaveSettings();
    TWinRegistry saved;
    saved.Load(store);
    EXPECT_EQ(saved.ReadInteger(c.savedKey, "Count", -1), c.expected) << c.key;
  }
}
