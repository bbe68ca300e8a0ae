// "harbinet post" in real processes: the stored message read back with
// "harbinet area read" and from the area files, and the refusals, each of
// which stores nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "Process.h"
#include "PointProfile.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"

namespace fs = std::filesystem;

namespace {
fs::path TextFile(const fs::path& dir, const std::string& text) {
  fs::path file = dir / "text.txt";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// The stored text of message `index` of the area file `name`.
std::string StoredText(const fs::path& home, const std::string& name, int index) {
  TArea area(name, home / "Msgbase" / name);
  TOpenArea open(area);
  return std::string(area.ReadMessage(index)->Text());
}

}  // namespace

TEST(PostCommand, EchomailInUtf8ReadsBackWithKludgesTearOriginAndTemplates) {
  TTempDir home;
  CreatePointProfile(home.Path());
  fs::path file = TextFile(home.Path(), "Привет, мир!\r\nGrüße\n");
  TProcessResult post = Harbinet(home.Path(), {"post", "--area", "RU.FIDO", "--to", "Bob Jones", "--subject", "Größe",
                                               "--charset", "UTF-8", "--template", "--file", file.string()});
  ASSERT_EQ(post.Status, 0) << post.Err;
  EXPECT_EQ(post.Out, "RU.FIDO: Nachricht 1 gespeichert\n");
  EXPECT_TRUE(post.Err.empty()) << post.Err;

  TProcessResult read = Harbinet(home.Path(), {"area", "read", "RU.FIDO", "1"});
  ASSERT_EQ(read.Status, 0) << read.Err;
  const std::string& out = read.Out;
  // The sender is the user's own name at the area's uplink, as the editor
  // has it, not the first of the names mail is received under.
  EXPECT_TRUE(Has(out, "Von:          Uplink Sysop, 2:240/5853.1\n")) << out;
  EXPECT_TRUE(Has(out, "An:           Bob Jones\n"));
  EXPECT_TRUE(Has(out, "Betreff:      Größe\n"));
  EXPECT_TRUE(Has(out, "Zeichensatz:  UTF-8\n"));
  EXPECT_TRUE(Has(out, "Status:       eigene, ungesendet\n")) << out;
  EXPECT_TRUE(Has(out, "\nAREA:RU.FIDO\n@MSGID: 2:240/5853.1 "));
  EXPECT_TRUE(Has(out, "\n@CHRS: UTF-8 4\n@TZUTC: "));
  EXPECT_FALSE(Has(out, "@PID:"));  // the program's PID goes into netmail only
  EXPECT_TRUE(Has(out, "\nHallo Bob,\n\nПривет, мир!\nGrüße\n\nGruß Uplink\n"
                       "--- Harbinet " HARBINET_VERSION "\n"
                       " * Origin: Punkt im Grünen (2:240/5853.1)\nSEEN-BY: 240/5853\n"))
      << out;
  EXPECT_TRUE(Has(StoredText(home.Path(), "RU.FIDO", 0), "\rПривет, мир!\r"));
}

TEST(PostCommand, NetmailInTheAreasCharsetCarriesAddressKludgesAndPid) {
  TTempDir home;
  CreatePointProfile(home.Path());
  fs::path file = TextFile(home.Path(), "Привет\n");
  TProcessResult post =
      Harbinet(home.Path(), {"post", "--area", "NETMAIL", "--to", "Ivan", "--to-addr", "2:5020/1.7", "--subject",
                             "Вопрос", "--from", "Anna Other", "--charset", "CP866", "--file", file.string()});
  ASSERT_EQ(post.Status, 0) << post.Err;
  EXPECT_EQ(post.Out, "NETMAIL: Nachricht 1 gespeichert\n");

  TProcessResult read = Harbinet(home.Path(), {"area", "read", "NETMAIL", "1"});
  ASSERT_EQ(read.Status, 0) << read.Err;
  const std::string& out = read.Out;
  EXPECT_TRUE(Has(out, "Von:          Anna Other, 2:240/5853.1\n")) << out;
  EXPECT_TRUE(Has(out, "An:           Ivan, 2:5020/1.7\n"));
  EXPECT_TRUE(Has(out, "Betreff:      Вопрос\n"));
  EXPECT_TRUE(Has(out, "\n@INTL 2:5020/1 2:240/5853\n@FMPT 1\n@TOPT 7\n@MSGID: 2:240/5853.1 ")) << out;
  EXPECT_TRUE(Has(out, "\n@CHRS: CP866 2\n@TZUTC: "));
  // The text goes out as given: no template around it.
  EXPECT_TRUE(out.ends_with("\n@PID: Harbinet " HARBINET_VERSION "\nПривет\n")) << out;
  EXPECT_FALSE(Has(out, "--- Harbinet"));
  const std::string stored = StoredText(home.Path(), "NETMAIL", 0);
  EXPECT_TRUE(stored.ends_with("\r" + EncodeCharset(u"Привет", meCP866))) << stored;
}

TEST(PostCommand, WithoutAFileTheTextComesFromStandardInput) {
  TTempDir home;
  CreatePointProfile(home.Path());
  // The test runs the program with /dev/null as its standard input.
  TProcessResult post = Harbinet(home.Path(), {"post", "--area", "NETMAIL", "--to", "Bob", "--to-addr", "2:240/2",
                                               "--allow-empty", "--subject", "Leer"});
  ASSERT_EQ(post.Status, 0) << post.Err;
  const std::string stored = StoredText(home.Path(), "NETMAIL", 0);
  EXPECT_TRUE(stored.ends_with("\x01PID: Harbinet " HARBINET_VERSION "\r")) << stored;
}

TEST(PostCommand, AnOriginTheAreasCharsetCannotHoldIsRefused) {
  TTempDir home;
  CreatePointProfile(home.Path());
  // RU.FIDO writes CP866, which has no "ü" for the origin "Punkt im Grünen".
  TProcessResult post =
      Harbinet(home.Path(), {"post", "--area", "RU.FIDO", "--to", "Bob", "--subject", "Leer", "--allow-empty"});
  EXPECT_EQ(post.Status, 1);
  EXPECT_EQ(post.Err, "harbinet: Der Zeichensatz CP866 kann das Zeichen \"ü\" nicht darstellen; mit --charset UTF-8 "
                      "geht der Text, wie er ist\n");
  EXPECT_TRUE(post.Out.empty());
}

TEST(PostCommand, RefusalsAreOneLineAndStoreNothing) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const std::string file = TextFile(home.Path(), "Привет\n").string();
  const std::string missing = (home.Path() / "missing.txt").string();
  const std::string blank = (home.Path() / "blank.txt").string();
  std::ofstream(blank) << " \n\t\n";
  const std::string dash = (home.Path() / "dash.txt").string();
  std::ofstream(dash) << "Preis \u2013 5 \u20ac\n";
  const std::string latin1 = (home.Path() / "latin1.txt").string();
  std::ofstream(latin1) << "Hallo\nGr\xFC\xDF" "e\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"--area", "NOWHERE", "--to", "A", "--subject", "S", "--file", file}, 1, "Es gibt keine Area \"NOWHERE\""},
      {{"--area", "NETMAIL", "--to", "A", "--to-addr", "2:123/70000", "--subject", "S", "--file", file}, 2,
       "Die Empfängeradresse \"2:123/70000\" ist ungültig"},
      {{"--area", "NETMAIL", "--to", "A", "--to-addr", "nonsense", "--subject", "S", "--file", file}, 2,
       "Die Empfängeradresse \"nonsense\" ist ungültig"},
      {{"--area", "NETMAIL", "--to", "A", "--to-addr", "2:240/2", "--subject", "S", "--file", dash}, 1,
       "kann das Zeichen \"\u2013\" nicht darstellen; mit --charset UTF-8 geht der Text, wie er ist"},
      {{"--area", "NETMAIL", "--to", "A", "--to-addr", "2:240/2", "--subject", "S", "--file", latin1}, 1,
       "Der Text ist kein gültiges UTF-8 (Zeile 2)"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S", "--charset", "LATIN-1", "--file", file}, 1,
       "Der Zeichensatz Latin-1 kann das Zeichen \"П\" nicht darstellen"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S", "--file", missing}, 1, "kann nicht gelesen werden"},
      {{"--area", "DUPES", "--to", "A", "--subject", "S", "--file", file}, 1,
       "In die Area DUPES kann keine Nachricht geschrieben werden"},
      {{"--area", "NETMAIL", "--to", "A", "--subject", "S", "--file", file}, 2, "Netmail in NETMAIL braucht --to-addr"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S", "--charset", "KOI9", "--file", file}, 2,
       "unbekannter Zeichensatz \"KOI9\""},
      {{"--area", "RU.FIDO", "--to", "A", "--file", file}, 2, "Aufruf: harbinet post"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S", "--bogus", "x"}, 2, "Aufruf: harbinet post"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject"}, 2, "Aufruf: harbinet post"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "", "--file", file}, 2, "Der Betreff ist leer"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S"}, 2, "Der Text ist leer; mit --allow-empty"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", "S", "--file", blank}, 2, "Der Text ist leer"},
      {{"--area", "RU.FIDO", "--to", std::string(36, 'x'), "--subject", "S", "--file", file}, 2,
       "Der Empfänger ist zu lang: höchstens 35 Byte im Zeichensatz CP866"},
      {{"--area", "RU.FIDO", "--to", "A", "--subject", std::string(70, 'x') + "ä", "--charset", "UTF-8", "--file",
        file},
       2, "Der Betreff ist zu lang: höchstens 71 Byte im Zeichensatz UTF-8"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"post"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    TProcessResult result = Harbinet(home.Path(), args);
    EXPECT_EQ(result.Status, c.status) << c.error;
    EXPECT_TRUE(result.Err.starts_with("harbinet: ")) << result.Err;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_NE(result.Err.find(c.error), std::string::npos) << result.Err;
    EXPECT_TRUE(result.Out.empty()) << result.Out;
  }
  TProcessResult list = Harbinet(home.Path(), {"area", "list"});
  EXPECT_TRUE(Has(list.Out, "\nNETMAIL  netmail             0          0\n")) << list.Out;
  EXPECT_TRUE(Has(list.Out, "\nRU.FIDO  echomail            0          0\n")) << list.Out;
}

TEST(PostCommand, HelpNamesThePostCommand) {
  TProcessResult help = RunProcess({Program, "--help"}, {BuiltInTexts});
  EXPECT_TRUE(Has(help.Out, "post --area AREA --to NAME [--to-addr ADRESSE] --subject TEXT")) << help.Out;
}

// Runs in one second used to start from the same clock serial and wrote one
// MSGID three times: each run now goes on from the message base's last
// serial, also when the clock is behind it.
TEST(PostCommand, RunsGoOnFromTheLastSerialGivenOut) {
  TTempDir home;
  CreatePointProfile(home.Path());
  std::ofstream(home.Path() / "Msgbase" / "Harbinet.Serial") << "4000000000\n";
  const std::string file = TextFile(home.Path(), "Text\n").string();
  for (int i = 0; i < 3; ++i) {
    TProcessResult post = Harbinet(home.Path(), {"post", "--area", "NETMAIL", "--to", "Ivan", "--to-addr", "2:5020/1",
                                                 "--subject", "Serie", "--file", file});
    ASSERT_EQ(post.Status, 0) << post.Err;
  }
  const std::pair<const char*, const char*> serials[] = {{"1", "ee6b2801"}, {"2", "ee6b2802"}, {"3", "ee6b2803"}};
  for (const auto& [index, serial] : serials) {
    TProcessResult read = Harbinet(home.Path(), {"area", "read", "NETMAIL", index});
    EXPECT_TRUE(Has(read.Out, std::string("@MSGID: 2:240/5853.1 ") + serial + "\n")) << index << read.Out;
  }
  EXPECT_EQ(ReadFileText(home.Path() / "Msgbase" / "Harbinet.Serial"), "4000000003\n");
}
