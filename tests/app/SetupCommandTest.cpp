// "harbinet setup" and "harbinet config show" in real processes: a fresh
// profile set up from the shell has the uplink in the placeholder's place
// with its mailbox and passwords, the summary never shows a password, and
// usage errors are said before anything of the profile is made.
#include <gtest/gtest.h>

#include <fstream>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "mailer/PollProfile.h"
#include "msgbase/storage/AreaList.h"

namespace fs = std::filesystem;

namespace {
const std::vector<std::string> SetupArgs = {"setup",         "--address", "2:5020/1042.7", "--name",
                                            "Anna Point",    "--uplink",  "2:5020/1042",   "--host",
                                            "127.0.0.1:24554", "--system", "Annas Punkt",  "--origin",
                                            "Am Deich"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}
}  // namespace

TEST(SetupCommand, SetsAFreshProfileUpWithoutAWordOfItsPasswords) {
  TTempDir home;
  const fs::path passwords = home.Path() / "passwords";
  WriteFileText(passwords, "sessionpw\npacketpw\nareafixpw\n");
  TProcessResult setup = Harbinet(home.Path(), With(SetupArgs, {"--password-file", passwords.string()}));
  ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  EXPECT_TRUE(setup.Err.empty()) << setup.Err;
  for (const char* password : {"sessionpw", "packetpw", "areafixpw"}) EXPECT_FALSE(Has(setup.Out, password));
  EXPECT_TRUE(Has(setup.Out, "Name:             Anna Point\n")) << setup.Out;
  EXPECT_TRUE(Has(setup.Out, "System:           Annas Punkt\n"));
  EXPECT_TRUE(Has(setup.Out, "Origin:           Am Deich\n"));
  EXPECT_TRUE(Has(setup.Out, "  2:5020/1042 (FidoNet): eigene Adresse 2:5020/1042.7, aktiv\n"));
  EXPECT_TRUE(Has(setup.Out, "Session gesetzt, Pakete gesetzt, AreaFix gesetzt\n"));
  EXPECT_TRUE(Has(setup.Out, "Mailbox:        2:5020/1042, Host 127.0.0.1, Port 24554, BinkP\n"));
  EXPECT_FALSE(Has(setup.Out, "2:3/4")) << "the placeholder is gone";

  // The configuration is written: the uplink took the placeholder's place.
  TWinRegistry store;
  store.Load(home.Path() / "harbinet.reg");
  TLinkList links;
  links.Load(store);
  ASSERT_EQ(links.Count(), 1);
  const TNetLink& link = *links.Item(0);
  EXPECT_EQ(link.Session, "sessionpw");
  EXPECT_EQ(link.Password, "packetpw");
  EXPECT_EQ(link.AreaFix, "areafixpw");
  EXPECT_EQ(AddrToStr(link.SysopAddress), "2:5020/1042.7");
  TMBList boxes;
  boxes.LoadConfigured(store);
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(link.Mailbox, 0);
  EXPECT_EQ(boxes.Item(0)->Flags, "INA:127.0.0.1,IBN:24554");

  // config show prints the same summary; setup again updates the uplink
  // (EMSI over telnet, passwords from standard input, none given).
  TProcessResult show = Harbinet(home.Path(), {"config", "show"});
  ASSERT_EQ(show.Status, 0) << show.Err;
  EXPECT_EQ(show.Out, setup.Out);
  TProcessResult again = Harbinet(home.Path(), With(SetupArgs, {"--protocol", "TELNET"}));
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_TRUE(Has(again.Out, "Session keines, Pakete keines, AreaFix keines\n")) << again.Out;
  EXPECT_TRUE(Has(again.Out, "Port 24554, EMSI (telnet)\n")) << again.Out;
  EXPECT_EQ(again.Out.find("2:5020/1042 (FidoNet)"), again.Out.rfind("2:5020/1042 (FidoNet)")) << "one uplink";

  // Only on request may the session password go in plain text, with a
  // warning; setting up again without the request takes it back.
  for (const bool plain : {true, false}) {
    const TProcessResult run = Harbinet(home.Path(), plain ? With(SetupArgs, {"--plain-password"}) : SetupArgs);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Has(run.Err, "Warnung: das Session-Passwort geht im Klartext"), plain) << run.Err;
    TWinRegistry written;
    written.Load(home.Path() / "harbinet.reg");
    TMBList set;
    set.LoadConfigured(written);
    EXPECT_EQ(set.Item(0)->Cram, plain ? TMailBox::TCram::Allowed : TMailBox::TCram::Required);
  }

  // A posted message now goes to the uplink with the origin set up.
  const fs::path text = home.Path() / "text";
  WriteFileText(text, "Hallo\n");
  TProcessResult post = Harbinet(home.Path(), {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr",
                                               "2:5020/1042", "--subject", "Test", "--file", text.string()});
  ASSERT_EQ(post.Status, 0) << post.Err;
}

// Usage errors and unknown commands show the command's usage and leave a
// directory that is no profile yet as it was: no file is made.
TEST(SetupCommand, UsageErrorsTouchNoProfile) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Err;
  } const cases[] = {
      {{"config"}, "Aufruf: harbinet config show | config export DATEI | config import DATEI"},
      {{"config", "export"}, "Aufruf: harbinet config show"},
      {{"config", "frobnicate", "x"}, "Aufruf: harbinet config show"},
      {{"toss", "extra"}, "Aufruf: harbinet toss [--unprotected]\n"},
      {{"scan", "extra"}, "Aufruf: harbinet scan\n"},
      {{"frobnicate"}, "unbekannter Befehl \"frobnicate\""},
      {{"setup"}, "Aufruf: harbinet setup"},
      {{"setup", "--address", "2:5020/1042.7", "--name", "A", "--uplink", "2:5020/1042"}, "Aufruf: harbinet setup"},
      {With(SetupArgs, {"--password", "geheim"}), "Aufruf: harbinet setup"},
      {With(SetupArgs, {"--plain-password", "--plain-password"}), "Aufruf: harbinet setup"},
      {{"setup", "--address", "5020/1042.7", "--name", "A", "--uplink", "2:5020/1042", "--host", "h"},
       "--address: \"5020/1042.7\" ist keine vollständige Adresse"},
      {{"setup", "--address", "2:5020/1042.7", "--name", "A", "--uplink", "2:5020/1042", "--host", "h:99999"},
       "--host: \"h:99999\" ist kein Host"},
      {With(SetupArgs, {"--protocol", "zmodem"}), "--protocol: \"zmodem\" ist keines von binkp, emsi, telnet"},
      {{"post", "--area", "NETMAIL"}, "Aufruf: harbinet post"},
      {{"post", "--area", "A", "--to", "B", "--subject", "C", "--charset", "KOI9"}, "unbekannter Zeichensatz"},
      {{"areafix", "+bad tag"}, "\"BAD TAG\" kann keine Area benennen"},
      {{"area", "read", "NETMAIL", "x"}, "\"x\" ist keine Nachrichtennummer"},
      {{"area", "frobnicate"}, "Aufruf: harbinet area list"},
      {{"poll", "Boss"}, "Boss ist keine FidoNet-Adresse"},
  };
  for (const TCase& c : cases) {
    TTempDir parent;
    const fs::path home = parent.Path() / "profile";
    TProcessResult run = Harbinet(home, c.Args);
    EXPECT_EQ(run.Status, 2) << c.Args[0] << run.Err;
    EXPECT_TRUE(Has(run.Err, c.Err)) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_FALSE(fs::exists(home)) << c.Args[0];
  }
}

// A setup that fails leaves no profile skeleton, in a directory that was
// there or one it would have made; every other command refuses a directory
// without a profile instead of making one (a mistyped --home).
TEST(SetupCommand, AFailedSetupLeavesNothingAndOnlySetupMakesAProfile) {
  TTempDir home;
  const fs::path unmade = home.Path() / "profile";
  for (const fs::path& file : {home.Path() / "missing", home.Path()}) {
    TProcessResult run = Harbinet(home.Path(), With(SetupArgs, {"--password-file", file.string()}));
    EXPECT_EQ(run.Status, 1) << run.Out;
    EXPECT_TRUE(Has(run.Err, "Die Passwortdatei " + file.string() + " kann nicht gelesen werden")) << run.Err;
    EXPECT_TRUE(fs::is_empty(home.Path())) << file;
    run = Harbinet(unmade, With(SetupArgs, {"--password-file", file.string()}));
    EXPECT_EQ(run.Status, 1) << run.Out;
    EXPECT_FALSE(fs::exists(unmade)) << file;
  }
  const std::vector<std::string> commands[] = {{"config", "show"}, {"config", "export", "-"}, {"scan"},
                                               {"toss"}, {"poll"}, {"area", "list"}, {"maintain"},
                                               {"autosend"}, {"nodelist", "list"},
                                               {"answer", "--listen", "127.0.0.1:0", "--once"}};
  for (const std::vector<std::string>& args : commands) {
    TProcessResult run = Harbinet(unmade, args);
    EXPECT_EQ(run.Status, 2) << args[0];
    EXPECT_EQ(run.Err, "harbinet: kein Profil in " + unmade.string() + "; führen Sie harbinet setup aus\n") << args[0];
    EXPECT_FALSE(fs::exists(unmade)) << args[0];
  }
  // Set up with no password at all: it works, with a warning.
  TProcessResult bare = Harbinet(unmade, SetupArgs);
  ASSERT_EQ(bare.Status, 0) << bare.Err;
  EXPECT_TRUE(Has(bare.Err, "harbinet: Warnung: kein Session-Passwort für den Uplink 2:5020/1042;")) << bare.Err;
  EXPECT_EQ(Harbinet(unmade, {"config", "show"}).Status, 0);
}

// "config import" of a directory says so plainly.
TEST(SetupCommand, ConfigImportOfADirectoryGivesAPlainReason) {
  TTempDir home;
  TProcessResult run = Harbinet(home.Path(), {"config", "import", home.Path().string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "harbinet: " + home.Path().string() + " ist ein Verzeichnis; bitte eine Datei angeben\n");
}

// Without --system and --origin the point is named after its user, and the
// origin after the system, never the program's placeholders; names chosen
// before stay when the point is set up again.
TEST(SetupCommand, DerivesTheSystemNameAndOriginFromTheUsersName) {
  TTempDir home;
  const std::vector<std::string> bare = {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point",
                                         "--uplink", "2:5020/1042", "--host", "127.0.0.1"};
  TProcessResult setup = Harbinet(home.Path(), bare);
  ASSERT_EQ(setup.Status, 0) << setup.Err;
  EXPECT_TRUE(Has(setup.Out, "System:           Anna Point's point\n")) << setup.Out;
  EXPECT_TRUE(Has(setup.Out, "Origin:           Anna Point's point\n")) << setup.Out;
  EXPECT_FALSE(Has(setup.Out, "Dr.")) << setup.Out;
  EXPECT_FALSE(Has(setup.Out, "Original Harbinet Origin")) << setup.Out;

  TProcessResult chosen = Harbinet(home.Path(), With(bare, {"--system", "Am Deich", "--origin", "Grüße vom Deich"}));
  ASSERT_EQ(chosen.Status, 0) << chosen.Err;
  TProcessResult kept = Harbinet(home.Path(), bare);
  ASSERT_EQ(kept.Status, 0) << kept.Err;
  EXPECT_TRUE(Has(kept.Out, "System:           Am Deich\n")) << kept.Out;
  EXPECT_TRUE(Has(kept.Out, "Origin:           Grüße vom Deich\n")) << kept.Out;
}

// "config show" names what "maintain" would go by, area by area, and each
// mailbox's TLS, so nothing is deleted by a limit no command shows.
TEST(SetupCommand, ConfigShowNamesTheAreaLimitsAndTls) {
  TTempDir home;
  ASSERT_EQ(Harbinet(home.Path(), SetupArgs).Status, 0);
  WriteMailboxTls(home.Path(), {true, 24553, "AB:CD:EF", "", ""});
  {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    TAreaList areas;
    areas.Load(store, home.Path() / "Msgbase/", 1, 2);
    TAreaSettings bad = areas.FindByName("BAD")->Settings();
    bad.MaxAge = 30;
    bad.ApplyNumber = false;
    areas.FindByName("BAD")->SetSettings(bad);
    TAreaSettings netmail = areas.FindByName("NETMAIL")->Settings();
    netmail.Maintain = false;
    areas.FindByName("NETMAIL")->SetSettings(netmail);
    areas.Save(store);
    store.Save(home.Path() / "harbinet.reg");
  }
  TProcessResult show = Harbinet(home.Path(), {"config", "show"});
  ASSERT_EQ(show.Status, 0) << show.Err;
  for (const char* line : {"    TLS:            Port 24553, Zertifikat AB:CD:EF\n", "Areas (automatisches Aufräumen)\n",
                           "  NETMAIL: wird nicht aufgeräumt\n", "  BAD: Höchstalter 30 Tage, Höchstzahl keins\n",
                           "  DUPES: Höchstalter 90 Tage, Höchstzahl 1000 Nachrichten\n"})
    EXPECT_TRUE(Has(show.Out, line)) << line << show.Out;
  WriteMailboxTls(home.Path(), {false, 24553, "", "", ""});
  EXPECT_TRUE(Has(Harbinet(home.Path(), {"config", "show"}).Out, "    TLS:            aus\n"));
}
