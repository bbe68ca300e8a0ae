// The hatch assistant: the way through its pages to a hatched file (the
// file and its TIC listed in the uplink's flow file), the description taken
// from an archive, and a hatch that fails saying so and leaving nothing.
#include "ui/tosser/HatchAssistant.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

#include "AssistantTestSupport.h"
#include "FileText.h"
#include "areamgr/AreaManager.h"
#include "outbound/FlowFile.h"
#include "outbound/Outbound.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace {
namespace fs = std::filesystem;

// The first link gets uplink 2:5020/1, sysop point 2:5020/1.7 and file-scan password FsPass.
// OTHERFILES is tied to uplink 1 and MYFILES to uplink 0; the area box filters by these. The
// outbound goes into the temporary directory for zone 2. The work directory is created up front
// because a test checks that it is empty.
class HatchAssistant : public TWindowTest<TAssistantSubject> {
protected:
  HatchAssistant() {
    TNetLink& fidonet = *links.Item(0);
    fidonet.UplinkAddress = {2, 5020, 1, 0};
    fidonet.SysopAddress = {2, 5020, 1, 7};
    fidonet.FileScan = "FsPass";
    fileAreas.AddAreaDescription("OTHERFILES", u"", 1);
    fileAreas.AddAreaDescription("MYFILES", u"", 0);
    TWinRegistry store;
    ApplyPackerUpgrades(packers, store);
    settings.Outbound = (dir.Path() / "out").string();
    settings.Zone = 2;
    fs::create_directories(work);
  }
  // The callback counts finished hatches. window is a QPointer, so a test can see when the
  // assistant has freed itself.
  THatchAss* Open() {
    window = new THatchAss({links, mailboxes, fileAreas, packers, settings, work, [this] { ++hatched; }});
    window->show();
    return window;
  }
  // Goes from the first page to the parameters with `file` chosen.
  void UpToParameters(const fs::path& file, bool kill) {
    // Four Next steps: Intro, file page, kill choice, description, parameters.
    Next(window);
    Type(window, "Filename", QString::fromStdString(file.string()));
    Next(window);
    Child<QRadioButton>(window, kill ? "KillYes" : "KillNo")->click();
    Next(window);
    Next(window);
  }
  // The flow file path for uplink 2:5020/1 in zone 2, which is where the hatch lists the archive
  // and its TIC.
  fs::path FlowFile() const { return TOutbound(settings.Outbound, 2).FlowFilePath({2, 5020, 1, 0}); }

  TAreaManager fileAreas{TAreaKind::File, links};
  TPckList packers;
  fs::path work = dir.Path() / "tmp";
  QPointer<THatchAss> window;
  int hatched = 0;
};

// Next stays off with no file name and with a file that does not exist. The description comes from
// FILE_ID.DIZ with CRLF turned into LF and the trailing line break dropped, and reading it leaves
// the work directory empty.
TEST_F(HatchAssistant, HatchesTheChosenFileWithItsArchiveDescriptionToTheUplink) {
  const fs::path archive = dir.Path() / "prog.zip";
  packertest::WriteZip(archive, {{"FILE_ID.DIZ", "Ein Programm\r\nVersion 2\r\n"}, {"PROG.EXE", "MZ"}});
  Open();
  EXPECT_EQ(PageShown(window), QStringLiteral("Intro"));
  Next(window);
  EXPECT_FALSE(NextEnabled(window)) << "no file chosen";
  Type(window, "Filename", QString::fromStdString((dir.Path() / "missing.zip").string()));
  EXPECT_FALSE(NextEnabled(window));
  Type(window, "Filename", QString::fromStdString(archive.string()));
  Next(window);
  EXPECT_TRUE(Child<QRadioButton>(window, "KillNo")->isChecked());
  Child<QRadioButton>(window, "KillYes")->click();
  Next(window);
  EXPECT_EQ(PageShown(window), QStringLiteral("DescriptionPage"));
  auto* description = Child<QPlainTextEdit>(window, "Description");
  EXPECT_EQ(description->toPlainText(), QStringLiteral("Ein Programm\nVersion 2"));
  EXPECT_TRUE(fs::is_empty(work));
  description->setPlainText(QStringLiteral("Ein Programm\nVersion 2.1"));
  Click(window, "BtnBack");
  // Coming back to the same file keeps the edited text instead of reading the archive again.
  Next(window);  // the same file again: the user's text stays
  EXPECT_EQ(description->toPlainText(), QStringLiteral("Ein Programm\nVersion 2.1"));
  Next(window);

  EXPECT_EQ(PageShown(window), QStringLiteral("ParameterPage"));
  auto* uplink = Child<QComboBox>(window, "NLCombo");
  auto* area = Child<QComboBox>(window, "AreaCombo");
  EXPECT_EQ(uplink->currentText(), QStringLiteral("Fidonet"));
  // Only areas of the chosen uplink are offered: MYFILES for Fidonet, and OTHERFILES after
  // switching to index 1.
  EXPECT_EQ(area->count(), 1);
  EXPECT_EQ(area->currentText(), QStringLiteral("MYFILES"));
  uplink->setCurrentIndex(1);
  EXPECT_EQ(area->currentText(), QStringLiteral("OTHERFILES"));
  uplink->setCurrentIndex(0);
  area->setEditText(QString());
  EXPECT_FALSE(NextEnabled(window)) << "an area must be named";
  area->setEditText(QStringLiteral("MYFILES"));
  Type(window, "Replace", QStringLiteral("prog1.zip"));
  Next(window);

  EXPECT_EQ(PageShown(window), QStringLiteral("DonePage"));
  EXPECT_TRUE(OnlyCloseOffered(window));
  EXPECT_TRUE(Child<QLabel>(window, "LSuccess")->isVisibleTo(window));
  EXPECT_FALSE(Child<QLabel>(window, "LFailed")->isVisibleTo(window));
  EXPECT_EQ(hatched, 1);
  // Two flow lines: the archive and then its TIC. Both carry the "^" prefix, which in flow files
  // marks a file to be deleted once sent; this matches the KillYes choice. TIC lines end in CRLF.
  // "Desc" carries the first description line and "LDesc" each line, "Replaces" comes from the
  // Replace field, and "Pw" from FileScan.
  const std::vector<std::string> flow = ReadFlowLines(FlowFile());
  ASSERT_EQ(flow.size(), 2u);
  EXPECT_EQ(flow[0], "^" + archive.string());
  ASSERT_TRUE(flow[1].starts_with("^") && flow[1].ends_with(".tic"));
  const std::string tic = ReadFileText(flow[1].substr(1));
  for (const char* line : {"Area MYFILES\r\n", "File prog.zip\r\n", "To   2:5020/1\r\n", "From 2:5020/1.7\r\n",
                           "Replaces prog1.zip\r\n", "Desc Ein Programm\r\n", "LDesc Ein Programm\r\n",
                           "LDesc Version 2.1\r\n", "Pw FsPass\r\n"})
    EXPECT_NE(tic.find(line), std::string::npos) << line << tic;

  Click(window, "BtnClose");
  // Runs the deferred deletes, so the assistant that deleted itself on close leaves the QPointer
  // null.
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull()) << "the assistant frees itself";
}

// A plain file offers "Keine Beschreibung". Removing the file before the last Next makes the hatch
// fail: the failure label shows, the callback never runs and no flow file is created.
TEST_F(HatchAssistant, APlainFileKeepsTheDescriptionAndAFailedHatchSaysSoAndListsNothing) {
  const fs::path file = dir.Path() / "notes.txt";
  WriteFileText(file, "plain text");
  Open();
  UpToParameters(file, false);
  EXPECT_EQ(Child<QPlainTextEdit>(window, "Description")->toPlainText(), QStringLiteral("Keine Beschreibung"));
  fs::remove(file);  // gone before it is hatched
  Next(window);
  EXPECT_TRUE(Child<QLabel>(window, "LFailed")->isVisibleTo(window));
  EXPECT_FALSE(Child<QLabel>(window, "LSuccess")->isVisibleTo(window));
  EXPECT_EQ(hatched, 0);
  EXPECT_FALSE(fs::exists(FlowFile()));
  window->close();
}

// The uplink box starts with the fixture's two links and gains a third entry as soon as a link is
// added to the list, without reopening the window.
TEST_F(HatchAssistant, TheUplinkBoxFollowsTheUplinkList) {
  Open();
  auto* uplink = Child<QComboBox>(window, "NLCombo");
  EXPECT_EQ(uplink->count(), 2);
  auto link = TLinkList::NewDefaultLink();
  link->Name = u"Thirdnet";
  links.AddLink(std::move(link));
  EXPECT_EQ(uplink->count(), 3);
  EXPECT_EQ(uplink->itemText(2), QStringLiteral("Thirdnet"));
  window->close();
}
}  // namespace
