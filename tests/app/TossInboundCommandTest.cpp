// "harbinet toss" on a profile set up from the shell, with what a remote or
// a user may leave in the inbound and the file base: a received file that
// holds the name of one of the import's directories is moved aside and the
// toss goes on; a TIC never reads or replaces through a symbolic link; a
// TIC from the inbound of callers without a password files nothing without
// the uplink's password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileText.h"
#include "PointProfile.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"
#include "tosser/PacketFixture.h"
#include "tosser/TicFixture.h"

namespace fs = std::filesystem;

namespace {

const std::string Uplink = "2:5020/1042";

// Sets up the profile as a user does; returns its home's inbound.
fs::path SetUpProfile(const fs::path& home) {
  TProcessResult setup = Harbinet(home, {"setup", "--address", Uplink + ".7", "--name", "Anna Point", "--uplink",
                                         Uplink, "--host", "127.0.0.1:24554"});
  EXPECT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  fs::create_directories(home / "Inbound");
  return home / "Inbound";
}

// A file with its TIC as the uplink sends it into the area FILES; `pw` is
// the TIC's password line's value.
void Announce(const fs::path& inbound, const std::string& tic, const std::string& file, const std::string& content,
              const std::string& pw, const std::string& extra = "") {
  WriteAnnouncedFile(inbound, tic, file, content, extra);
  std::string text = ReadFileText(inbound / tic);
  ReplaceFirst(text, "From 2:5020/1\r", "From " + Uplink + "\r");
  ReplaceFirst(text, "Origin 2:5020/1\r", "Origin " + Uplink + "\r");
  ReplaceFirst(text, "Pw secret", "Pw " + pw);
  WriteFileText(inbound / tic, text);
}

TEST(TossInbound, AFileHoldingTheNameOfAnImportDirectoryIsMovedAsideAndTheTossGoesOn) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  const struct {
    const char* Name;
    const char* Aside;
  } names[] = {{"Backup", "Backup_1"}, {"Import.Work", "Import_1.Work"}, {"Refused", "Refused_1"},
               {"Damaged", "Damaged_1"}};
  for (const auto& n : names) WriteFileText(inbound / n.Name, std::string("sent as ") + n.Name);
  TPackedMsg mail;
  mail.To = "Anna Point";
  mail.Text = "\x01MSGID: " + Uplink + " 1\rHello\r";
  WriteBytes(inbound / "mail.pkt", PacketBytes(SamplePacketHeader(), {mail}));

  const TProcessResult toss = Harbinet(home.Path(), {"toss"});
  EXPECT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_TRUE(fs::exists(inbound / "Backup" / "mail.pkt"));
  for (const auto& n : names) {
    SCOPED_TRACE(n.Name);
    EXPECT_TRUE(Has(toss.Out, std::string("Im Inbound lag unter dem Namen des Verzeichnisses ") + n.Name +
                                  " etwas anderes; es heißt jetzt " + n.Aside + "."))
        << toss.Out;
    EXPECT_EQ(ReadFileText(inbound / n.Aside), std::string("sent as ") + n.Name);
  }
}

TEST(TossInbound, ATicNeverReadsOrReplacesThroughASymbolicLink) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  const fs::path area = home.Path() / "Filebase" / "FILES";
  // The user keeps a file of the area in a folder of its own.
  fs::create_directories(home.Path() / "Downloads");
  fs::create_directories(area);
  WriteFileText(home.Path() / "Downloads" / "official.zip", "the user's own copy");
  fs::create_symlink(home.Path() / "Downloads" / "official.zip", area / "official.zip");
  Announce(inbound, "AB000001.TIC", "official.zip", "replacement", "", "Replaces official.zip\r\n");
  // A link in the inbound to a private file, announced with its content.
  WriteFileText(home.Path() / "private.txt", "private");
  Announce(inbound, "AB000002.TIC", "private.zip", "private", "");
  fs::remove(inbound / "private.zip");
  fs::create_symlink(home.Path() / "private.txt", inbound / "private.zip");

  const TProcessResult toss = Harbinet(home.Path(), {"toss"});
  EXPECT_TRUE(Has(toss.Out, "official.zip in Area FILES ist keine gewöhnliche Datei")) << toss.Out;
  EXPECT_TRUE(Has(toss.Out, "Datei private.zip der TIC-Datei AB000002.TIC ist keine gewöhnliche Datei")) << toss.Out;
  EXPECT_EQ(ReadFileText(home.Path() / "Downloads" / "official.zip"), "the user's own copy");
  EXPECT_FALSE(fs::exists(area / "private.zip"));
  for (const char* left : {"AB000001.TIC", "official.zip", "AB000002.TIC", "private.zip"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(inbound / left))) << left;
}

TEST(TossInbound, ATicWithoutAPasswordSessionNeedsTheUplinksPassword) {
  TTempDir home;
  const fs::path inbound = SetUpProfile(home.Path());
  const fs::path unprotected = home.Path() / "Unprotected";
  const fs::path official = home.Path() / "Filebase" / "FILES" / "official.zip";
  fs::create_directories(unprotected);
  Announce(inbound, "AB000001.TIC", "official.zip", "the uplink's file", "");
  ASSERT_EQ(Harbinet(home.Path(), {"toss"}).Status, 0);
  ASSERT_EQ(ReadFileText(official), "the uplink's file");

  // A stranger claims to be the uplink, which has no file password.
  Announce(unprotected, "AB000002.TIC", "official.zip", "forged", "", "Replaces official.zip\r\n");
  const TProcessResult forged = Harbinet(home.Path(), {"toss", "--unprotected"});
  EXPECT_TRUE(Has(forged.Out, "TIC-Datei AB000002.TIC kam von einem Anrufer ohne Passwort und trägt nicht das "
                              "Passwort der Verbindung; sie wurde als Refused/AB000002.TIC beiseitegelegt."))
      << forged.Out;
  EXPECT_EQ(ReadFileText(official), "the uplink's file");
  EXPECT_TRUE(fs::exists(unprotected / "Refused" / "AB000002.TIC"));

  // With the uplink's password the file comes through whatever the session.
  SetFileScanPassword(home.Path(), "secret");
  Announce(unprotected, "AB000003.TIC", "official.zip", "update", "SECRET", "Replaces official.zip\r\n");
  const TProcessResult proved = Harbinet(home.Path(), {"toss", "--unprotected"});
  EXPECT_TRUE(Has(proved.Out, "Datei official.zip wurde in Area FILES einsortiert.")) << proved.Out;
  EXPECT_EQ(ReadFileText(official), "update");
}

}  // namespace
