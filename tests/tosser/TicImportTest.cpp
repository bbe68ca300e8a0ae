// TIC import: the format as other systems write it, filing into the file
// base, and the refusals that keep a remote's names and claims, a caller
// without a password and a symbolic link from touching anything but the
// announced file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "TicFixture.h"
#include "core/Crc32.h"
#include "core/TextHelpers.h"
#include "tosser/TicFile.h"
#include "tosser/TicImport.h"

namespace {
namespace fs = std::filesystem;

TEST(TicFormat, ReadsTheVariantsOfRealTicFiles) {
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Area, File;
    std::vector<std::string> Description;
  };
  const std::vector<TCase> cases = {
      {"CR LF, mixed case, Desc and two LDesc",
       "AREA NODEDIFF\r\nfile nodediff.a12\r\nDeSc short\r\nLDesc  first\r\nldesc second\r\n", "NODEDIFF",
       "nodediff.a12", {"  first", " second"}},
      {"LF, quoted area with blanks, Desc alone", "Area \"MY AREA\"\nFile x.zip\nDesc The file\n", "MY AREA",
       "x.zip", {" The file"}},
      {"Lfile, Path and Seenby lines are not taken",
       "Area A\r\nFile SHORT.ZIP\r\nLfile Long Name.zip\r\nPath 2:5020/1 1700000000 Mon\r\nSeenby 2:5020/1\r\n", "A",
       "SHORT.ZIP", {""}},
      {"a later Desc replaces an earlier one", "Area A\nFile f\nDesc one\nDesc two\n", "A", "f", {" two"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTicFile tic = ParseTic(c.Text);
    EXPECT_EQ(tic.Area, c.Area);
    EXPECT_EQ(tic.File, c.File);
    EXPECT_EQ(tic.DescriptionLines(), c.Description);
  }
}

TEST(TicFormat, ChecksValuesAreReadOrLeftUnset) {
  TTicFile tic = ParseTic("crc 0a1B2c3D\r\nSIZE 1234\r\nDate 1700000000\r\nFrom 2:5020/1\r\nPw Secret\r\n");
  EXPECT_EQ(tic.Crc, 0x0A1B2C3Du);
  EXPECT_EQ(tic.Size, 1234u);
  EXPECT_EQ(tic.Date, 1700000000);
  EXPECT_EQ(tic.From, "2:5020/1");
  EXPECT_EQ(tic.Pw, "Secret");
  tic = ParseTic("Path 2:5020/1 1700000000 Tue Nov 14 22:13:20 2023 UTC\r\nSEENBY 2:5020/1\r\nSeenby 2:5020/2\r\n");
  EXPECT_EQ(tic.Path, std::vector<std::string>{TicPathEntry("2:5020/1", 1700000000)});
  EXPECT_EQ(tic.Seenby, (std::vector<std::string>{"2:5020/1", "2:5020/2"}));
  tic = ParseTic("Crc xyz\r\nSize 12k\r\n");
  EXPECT_FALSE(tic.Crc);
  EXPECT_FALSE(tic.Size);
}

TEST(TicFormat, FileCrcStreamsTheWholeFile) {
  TTempDir dir;
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFileText(dir.Path() / "big", big);
  EXPECT_EQ(FileCrc32(dir.Path() / "big"), Crc32(big.data(), big.size()));
  EXPECT_EQ(FileCrc32(dir.Path() / "missing"), std::nullopt);
}

class TicImportTest : public ::testing::Test {
protected:
  TicImportTest() {
    fs::create_directories(inbound);
    fs::create_directories(filebase);
    config.Filebase = filebase;
    config.Uplinks.push_back({{2, 5020, 1, 0}, "SECRET"});
  }

  void Announce(const std::string& tic, const std::string& file, const std::string& content,
                const std::string& extra = "", const std::string& area = "FILES") {
    WriteAnnouncedFile(inbound, tic, file, content, extra, area);
  }

  // `fromUnprotected`: the inbound is that of callers without a password.
  std::vector<std::string> Run(bool fromUnprotected = false) {
    std::vector<std::string> lines;
    TTicImport(config).ProcessTics(inbound, fromUnprotected,
                                   [&](const std::u16string& l) { lines.push_back(Utf16ToUtf8(l)); }, {});
    return lines;
  }

  TTempDir dir;
  fs::path inbound = dir.Path() / "in", filebase = dir.Path() / "files";
  TTicConfig config;
};

TEST_F(TicImportTest, FilesTheFileWithItsDescriptionAndEmptiesTheInbound) {
  Announce("AB000001.TIC", "prog.zip", "zip bytes", "Desc short\r\nLDesc line one\r\nLDesc line two\r\n");
  EXPECT_EQ(Run(), std::vector<std::string>{"Datei prog.zip wurde in Area FILES einsortiert."});
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "prog.zip"), "zip bytes");
  EXPECT_EQ(ReadFileText(TicDescriptionPath(filebase / "FILES", "prog.zip")), " line one\r\n line two\r\n");
  EXPECT_TRUE(fs::is_empty(inbound));
}

TEST_F(TicImportTest, FindsTheAnnouncedFileInAnyCase) {
  Announce("AB000001.tic", "PROG.ZIP", "data");
  fs::rename(inbound / "PROG.ZIP", inbound / "prog.zip");
  Run();
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "PROG.ZIP"), "data");
  EXPECT_TRUE(fs::is_empty(inbound));
}

TEST_F(TicImportTest, HostileNamesAreSetAsideAndTouchNothing) {
  // Files outside the file base that a hostile TIC would reach.
  fs::create_directories(dir.Path() / ".ssh");
  WriteFileText(dir.Path() / ".ssh" / "authorized_keys", "keys");
  WriteFileText(dir.Path() / "x", "private");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Replaces ../../.ssh/authorized_keys\r\n", "good.zip"},
      {"", "../x"},
      {"", "/etc/hostname"},
      {"", "a\\b"},
      {"", "CON"},
      {"", "lpt1.txt"},
  };
  for (const auto& [extra, file] : cases) {
    SCOPED_TRACE(file + " " + extra);
    fs::remove_all(inbound);
    fs::create_directories(inbound);
    Announce("AB000001.TIC", "good.zip", "data", extra);
    if (file != "good.zip") {
      std::string tic = ReadFileText(inbound / "AB000001.TIC");
      ReplaceFirst(tic, "File good.zip", "File " + file);
      WriteFileText(inbound / "AB000001.TIC", tic);
    }
    const std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("unzulässigen Namen"), std::string::npos) << lines[0];
    EXPECT_TRUE(fs::exists(inbound / "Refused" / "AB000001.TIC"));
    EXPECT_FALSE(fs::exists(inbound / "AB000001.TIC"));
    EXPECT_TRUE(fs::exists(inbound / "good.zip"));
  }
  EXPECT_EQ(ReadFileText(dir.Path() / ".ssh" / "authorized_keys"), "keys");
  EXPECT_EQ(ReadFileText(dir.Path() / "x"), "private");
  EXPECT_FALSE(fs::exists(filebase / "FILES"));

  fs::remove_all(inbound);
  fs::create_directories(inbound);
  Announce("AB000002.TIC", "good.zip", "data", "", "../../outside");
  Run();
  EXPECT_TRUE(fs::exists(inbound / "Refused" / "AB000002.TIC"));
  EXPECT_FALSE(fs::exists(dir.Path() / "outside"));
}

TEST_F(TicImportTest, ATicNamingMailIsRefusedSoTheMailIsTossed) {
  for (const std::string file : {"0000abcd.pkt", "00c8000a.MO0", "other.tic", "0014000a.flo", "0014000a.hut",
                                 "0014000a.req"}) {
    SCOPED_TRACE(file);
    Announce("AB000001.TIC", file, "mail");
    // A named TIC is read as one of its own too (and found faulty).
    const std::vector<std::string> lines = Run();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Maildatei"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFileText(inbound / file), "mail");
    fs::remove_all(inbound / "Refused");
    fs::remove(inbound / file);
  }
}

TEST_F(TicImportTest, AClaimThatDoesNotHoldLeavesBothFilesWithTheReason) {
  struct TCase {
    const char* Find;
    const char* Replace;
    const char* Reason;
  };
  const std::vector<TCase> cases = {
      {"Crc ", "Crc 1", "CRC"},  // one more digit: another value
      {"Size 4", "Size 5", "Bytes"},
      {"Size 4", "Size x", "CRC"},  // no usable size: the CRC still decides (and fails below)
      {"Pw secret", "Pw wrong", "Passwort"},
      {"From 2:5020/1\r\nOrigin 2:5020/1", "From 2:5020/9\r\nOrigin 1:2/3", "keiner Verbindung"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Replace);
    Announce("AB000001.TIC", "prog.zip", "data");
    std::string tic = ReadFileText(inbound / "AB000001.TIC");
    ASSERT_TRUE(ReplaceFirst(tic, c.Find, c.Replace));
    if (std::string(c.Replace) == "Size x") ReplaceFirst(tic, "Crc ", "Crc 1");
    WriteFileText(inbound / "AB000001.TIC", tic);
    const std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.Reason), std::string::npos) << lines[0];
    EXPECT_TRUE(fs::exists(inbound / "AB000001.TIC"));
    EXPECT_TRUE(fs::exists(inbound / "prog.zip"));
    EXPECT_FALSE(fs::exists(filebase / "FILES" / "prog.zip"));
  }
}

TEST_F(TicImportTest, AnyUplinkAddressInFromOrOriginWithoutPasswordWhenNoneIsSet) {
  config.Uplinks = {{{1, 2, 3, 0}, ""}};
  Announce("AB000001.TIC", "prog.zip", "data");
  std::string tic = ReadFileText(inbound / "AB000001.TIC");
  ReplaceFirst(tic, "Origin 2:5020/1", "Origin 1:2/3@fidonet");
  WriteFileText(inbound / "AB000001.TIC", tic);
  Run();
  EXPECT_TRUE(fs::exists(filebase / "FILES" / "prog.zip"));
}

TEST_F(TicImportTest, AFileOfTheSameNameIsReplacedOnlyWhenTheTicSaysSo) {
  fs::create_directories(filebase / "FILES");
  WriteFileText(filebase / "FILES" / "prog.zip", "old");
  Announce("AB000001.TIC", "prog.zip", "new");
  for (int run = 0; run < 2; ++run)
    EXPECT_EQ(Run(), std::vector<std::string>{"Datei prog.zip konnte nicht in Area FILES einsortiert werden."});
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "prog.zip"), "old");
  EXPECT_TRUE(fs::exists(inbound / "prog.zip"));

  Announce("AB000001.TIC", "prog.zip", "new", "Replaces prog.zip\r\n");
  Run();
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "prog.zip"), "new");
  EXPECT_TRUE(fs::is_empty(inbound));
}

TEST_F(TicImportTest, ReplacesRemovesTheOlderFileAndItsDescriptionAfterTheNewOneIsIn) {
  Announce("AB000001.TIC", "nodediff.a05", "week 5", "Desc week 5\r\n", "NODEDIFF");
  Run();
  Announce("AB000002.TIC", "nodediff.a12", "week 12", "Replaces nodediff.a05\r\n", "NODEDIFF");
  Run();
  const fs::path area = filebase / "NODEDIFF";
  EXPECT_FALSE(fs::exists(area / "nodediff.a05"));
  EXPECT_FALSE(fs::exists(TicDescriptionPath(area, "nodediff.a05")));
  EXPECT_EQ(ReadFileText(area / "nodediff.a12"), "week 12");
  EXPECT_EQ(ReadFileText(TicDescriptionPath(area, "nodediff.a12")), "\r\n");
}

TEST_F(TicImportTest, ADescriptionNeverTakesThePlaceOfARealFile) {
  fs::create_directories(filebase / "FILES");
  WriteFileText(filebase / "FILES" / "readme.Txt", "a real file");
  Announce("AB000001.TIC", "readme", "text", "Desc about readme\r\n");
  Run();
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "readme.Txt"), "a real file");
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "readme"), "text");
}

TEST_F(TicImportTest, IncompleteOrUnreadableTicsStayWhereTheyAre) {
  WriteFileText(inbound / "AB000001.TIC", "Area FILES\r\nDesc no file line\r\n");
  EXPECT_EQ(Run(), std::vector<std::string>{"TIC-Datei AB000001.TIC ist fehlerhaft."});
  EXPECT_TRUE(fs::exists(inbound / "AB000001.TIC"));

  Announce("AB000002.TIC", "late.zip", "data");
  fs::remove(inbound / "late.zip");  // the TIC arrived before its file
  fs::remove(inbound / "AB000001.TIC");
  EXPECT_EQ(Run(), std::vector<std::string>{"Datei late.zip konnte nicht in Area FILES einsortiert werden."});
  EXPECT_TRUE(fs::exists(inbound / "AB000002.TIC"));

  WriteFileText(inbound / "AB000003.TIC", std::string(TicMaxBytes + 1, 'x'));
  Run();
  EXPECT_TRUE(fs::exists(inbound / "Refused" / "AB000003.TIC"));
}
TEST_F(TicImportTest, NothingIsReadOrWrittenThroughASymbolicLink) {
  const fs::path victim = dir.Path() / "victim";
  struct TCase {
    const char* Name;
    const char* Content;          // announced: the victim's, so only the link stands in the way of reading it
    std::function<void()> Plant;  // after the TIC and its file are written
    const char* Reason;
  };
  const fs::path area = filebase / "FILES";
  const std::vector<TCase> cases = {
      {"the announced file", "data", [&] { fs::remove(inbound / "prog.zip"); fs::create_symlink(victim, inbound / "prog.zip"); },
       "Datei prog.zip der TIC-Datei AB000001.TIC ist keine gewöhnliche Datei"},
      {"the TIC", "new", [&] {
         fs::rename(inbound / "AB000001.TIC", dir.Path() / "real.tic");
         fs::create_symlink(dir.Path() / "real.tic", inbound / "AB000001.TIC");
       },
       "TIC-Datei AB000001.TIC ist keine gewöhnliche Datei"},
      {"the replaced file", "new", [&] { fs::create_symlink(victim, area / "prog.zip"); },
       "prog.zip in Area FILES ist keine gewöhnliche Datei"},
      {"the description", "new", [&] { fs::create_symlink(victim, TicDescriptionPath(area, "prog.zip")); },
       ".desc/prog.zip.Txt in Area FILES ist keine gewöhnliche Datei"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(inbound);
    fs::remove_all(filebase);
    fs::create_directories(inbound);
    fs::create_directories(area / TicDescriptionDirName);
    WriteFileText(victim, "data");
    Announce("AB000001.TIC", "prog.zip", c.Content, "Replaces prog.zip\r\n");
    c.Plant();
    const std::vector<std::string> lines = Run();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.Reason), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFileText(victim), "data");
    EXPECT_TRUE(fs::exists(fs::symlink_status(inbound / "AB000001.TIC")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(inbound / "prog.zip")));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(area / "prog.zip")));
  }
}

TEST_F(TicImportTest, FromTheInboundWithoutPasswordOnlyTheUplinksPasswordFilesOrReplaces) {
  fs::create_directories(filebase / "FILES");
  WriteFileText(filebase / "FILES" / "official.zip", "the uplink's file");
  struct TCase {
    const char* Password;  // the uplink's
    const char* Pw;        // the TIC's
    bool Filed;
  };
  const std::vector<TCase> cases = {{"", "", false}, {"", "secret", false}, {"SECRET", "wrong", false},
                                    {"SECRET", "secret", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Password) + "/" + c.Pw);
    config.Uplinks = {{{2, 5020, 1, 0}, c.Password}};
    fs::remove_all(inbound);
    fs::create_directories(inbound);
    Announce("AB000001.TIC", "official.zip", "a stranger's file", "Replaces official.zip\r\n");
    std::string tic = ReadFileText(inbound / "AB000001.TIC");
    ReplaceFirst(tic, "Pw secret", std::string("Pw ") + c.Pw);
    WriteFileText(inbound / "AB000001.TIC", tic);
    const std::vector<std::string> lines = Run(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ReadFileText(filebase / "FILES" / "official.zip"), c.Filed ? "a stranger's file" : "the uplink's file");
    if (c.Filed) continue;
    EXPECT_EQ(lines[0], "TIC-Datei AB000001.TIC kam von einem Anrufer ohne Passwort und trägt nicht das Passwort der "
                        "Verbindung; sie wurde als Refused/AB000001.TIC beiseitegelegt.");
    EXPECT_TRUE(fs::exists(inbound / "Refused" / "AB000001.TIC"));
    EXPECT_EQ(ReadFileText(inbound / "official.zip"), "a stranger's file");
  }
}

TEST_F(TicImportTest, OneListingServesEveryTicOfTheRun) {
  // TICs whose files have not come, one whose file comes in another case,
  // and two naming the same file: the second finds it gone with the first.
  for (int i = 0; i < 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "AA%06d.TIC", i);
    Announce(name, "late" + std::to_string(i) + ".zip", "x");
    fs::remove(inbound / ("late" + std::to_string(i) + ".zip"));
  }
  Announce("AB000001.TIC", "PROG.ZIP", "data");
  fs::rename(inbound / "PROG.ZIP", inbound / "prog.zip");
  Announce("AB000002.TIC", "prog.zip", "data");
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[50], "Datei PROG.ZIP wurde in Area FILES einsortiert.");
  EXPECT_EQ(lines[51], "Datei prog.zip konnte nicht in Area FILES einsortiert werden.");
  EXPECT_EQ(ReadFileText(filebase / "FILES" / "PROG.ZIP"), "data");
  EXPECT_TRUE(fs::exists(inbound / "AB000002.TIC"));
  EXPECT_TRUE(fs::exists(inbound / "AA000049.TIC"));
}
}  // namespace
