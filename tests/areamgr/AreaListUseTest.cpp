/*
 * Tests how a link's robot settings are set and read back and how a received area list is found in
 * its lines and read from a file. The layout, sender and titles are kept separately for the echo
 * robot and the file robot on the same TNetLink. Reading a list file decodes it from the given
 * charset. Any failure to read the file surfaces as an EIoError whose message names the path.
 */
#include "areamgr/AreaListUse.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "msgbase/text/CharsetNames.h"

namespace {

TEST(AreaListUse, EachRobotHasItsOwnLayoutSenderAndTitles) {
  TNetLink link;
  SetRobotLayout(link, TAreaKind::Echo, {5, 30, 1});
  SetRobotLayout(link, TAreaKind::File, {2, 0, -1});
  EXPECT_EQ(link.AFNameO, 5);
  EXPECT_EQ(link.AFDescO, 30);
  EXPECT_EQ(link.AFDescL, 1);
  EXPECT_EQ(RobotLayout(link, TAreaKind::File).NameColumn, 2);
  EXPECT_EQ(RobotLayout(link, TAreaKind::File).DescLine, -1);

  SetRobotSender(link, TAreaKind::File, u"Filefix");
  // "AreaFix" maps to the echo robot although no echo sender is set here, so a fresh link already
  // answers to that name.
  EXPECT_EQ(RobotOfSender(link, u"AreaFix"), TAreaKind::Echo);
  EXPECT_EQ(RobotOfSender(link, u"Filefix"), TAreaKind::File);
  // A sender that matches neither robot gives no kind at all.
  EXPECT_EQ(RobotOfSender(link, u"Sysop"), std::nullopt);

  AddRobotTitle(link, TAreaKind::Echo, u"Zlist");
  AddRobotTitle(link, TAreaKind::Echo, u"Area list");
  AddRobotTitle(link, TAreaKind::Echo, u"AREA LIST");
  // "AREA LIST" differs from "Area list" only in case and is not stored a second time; the stored
  // order puts "Area list" ahead of "Zlist" although it was added later.
  EXPECT_EQ(link.AreaFixTitles, (std::vector<std::u16string>{u"Area list", u"Zlist"}));
  EXPECT_TRUE(link.FileScanTitles.empty());
  // Title lookup ignores case but stays within one robot's titles, so the file robot does not know
  // "zlist".
  EXPECT_TRUE(HasRobotTitle(link, TAreaKind::Echo, u"zlist"));
  EXPECT_FALSE(HasRobotTitle(link, TAreaKind::File, u"zlist"));
}

TEST(AreaListUse, TheFirstListedLineSkipsAHeader) {
  const std::vector<std::u16string> lines{u"Areas available at 2:240/1:", u"", u"  FIDO.GER   German chat",
                                          u"  FIDO.TEST  Tests"};
  // The header line and the blank line do not parse as areas under this layout, so index 2 is the
  // first listed line.
  EXPECT_EQ(FirstListedLine(lines, {3, 14, 0}), 2u);
  // When no line parses as an area, there is no first listed line.
  EXPECT_EQ(FirstListedLine({u"", u"--"}, {3, 14, 0}), std::nullopt);
}

TEST(AreaListUse, AListFileIsDecodedFromItsCharsetOrIsAnErrorNamingIt) {
  TTempDir dir;
  const std::filesystem::path file = dir.Path() / "list.txt";
  std::ofstream(file, std::ios::binary) << "FIDO.FR  Caf\xC3\xA9\r\nFIDO.DE  Gr\xC3\xBC\xC3\x9F" "e\n";
  EXPECT_EQ(ReadAreaListFile(file, meUTF8), (std::vector<std::u16string>{u"FIDO.FR  Caf\u00E9", u"FIDO.DE  Gr\u00FC\u00DFe"}));
  // A path that does not exist and a path that is a directory must both fail in the same way.
  for (const std::filesystem::path& bad : {dir.Path() / "missing.txt", dir.Path()}) {
    try {
      ReadAreaListFile(bad, meUTF8);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EIoError& e) {
      EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
