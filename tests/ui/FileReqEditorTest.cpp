// The file request editor: a mailbox's file list with its areas, lines
// picked into the request, the request saved where the mailer sends it
// (a point's in its own place), an empty request removing the waiting one
// and saying so, and a message's text as the list.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QInputDialog>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "FileText.h"
#include "TempDir.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "mailer/MBList.h"
#include "msgbase/text/CharsetNames.h"
#include "ui/QtApp.h"
#include "ui/filereq/AreaCalibrator.h"
#include "ui/filereq/FileListModel.h"
#include "ui/filereq/FileReqEditor.h"

namespace fs = std::filesystem;

namespace {

class TRecordedNotes : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Notes.push_back(u"error: " + text); }
  void ShowInfo(const std::u16string& text) override { Notes.push_back(text); }
  bool AskYesNo(const std::u16string& text) override {
    Notes.push_back(u"asked: " + text);
    return Answer;
  }
  std::vector<std::u16string> Notes;
  bool Answer = false;
};

class FileReqEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    settings_.Outbound = (dir_.Path() / "Outbound").string();
    settings_.Zone = 2;
    WriteFileText(dir_.Path() / "files.lst",
                  "Loop BBS files\r\n"
                  "== Area: UTILS ==\r\n"
                  "\tPKZ204G.EXE  202574  PKZIP 2.04g\r\n"
                  "== Area: FIDO ==\r\n"
                  "NODELIST.Z42  90123  This week's nodelist");  // no line end at the end
    box_.Name = u"Loop BBS";
    box_.Address.SetAddress({2, 123, 456, 0});
    box_.Filelist = (dir_.Path() / "files.lst").string();
    box_.AreaIndicator = u"== Area:";
    box_.AreaColumn = 10;
    box_.AreaSize = 5;
  }
  fs::path Outbound() const { return dir_.Path() / "Outbound"; }
  // A configured mailbox with the values of `box`.
  TMailBox& AddMailBox(const TMailBox& box) {
    auto added = std::make_unique<TMailBox>();
    added->Assign(box);
    TMailBox& kept = *added;
    boxes_.AddMailBox(std::move(added));
    return kept;
  }

  TTempDir dir_;
  TSettings settings_;
  TMBList boxes_;
  TMailBox box_;
  TRecordedNotes notes_;
  TInstalledNotifier installed_{notes_};
};

TEST_F(FileReqEditorTest, PickedLinesAreSavedAsTheSystemsRequest) {
  bool refreshed = false;
  TFileReqEditor editor({boxes_, settings_, [&refreshed] { refreshed = true; }});
  editor.SetMailBox(box_);
  ASSERT_EQ(editor.ListModel().rowCount(), 5) << "the last line has no line end and is kept";
  ASSERT_EQ(editor.Areas().size(), 2u);
  EXPECT_EQ(editor.Areas()[0].Name, "UTILS");
  EXPECT_EQ(editor.Areas()[1].Name, "FIDO");
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("Loop BBS (2:123/456): %1 mit 5 Zeilen, %2 Bytes")
                                      .arg(QString::fromStdString(box_.Filelist))
                                      .arg(fs::file_size(box_.Filelist)));

  auto* list = editor.findChild<QListView*>(QStringLiteral("FileList"));
  emit list->doubleClicked(editor.ListModel().index(2));
  emit list->doubleClicked(editor.ListModel().index(4));
  editor.AddRequestLine(QStringLiteral("FILES"));
  EXPECT_EQ(editor.RequestLines(), (QStringList{QStringLiteral("PKZ204G.EXE  202574  PKZIP 2.04g"),
                                                 QStringLiteral("NODELIST.Z42  90123  This week's nodelist"),
                                                 QStringLiteral("FILES")}));
  ASSERT_TRUE(editor.SaveRequest());
  EXPECT_TRUE(refreshed);
  EXPECT_EQ(ReadFileText(Outbound() / "007b01c8.req"), "PKZ204G.EXE\r\nNODELIST.Z42\r\nFILES\r\n");
  EXPECT_EQ(notes_.Notes.back(), u"Request gespeichert");

  // Opening the system again shows its waiting request.
  TFileReqEditor again({boxes_, settings_, {}});
  again.SetMailBox(box_);
  EXPECT_EQ(again.RequestLines(), (QStringList{QStringLiteral("PKZ204G.EXE"), QStringLiteral("NODELIST.Z42"),
                                               QStringLiteral("FILES")}));
}

TEST_F(FileReqEditorTest, SavingAnEmptyRequestRemovesTheWaitingOneAndSaysSo) {
  TFileReqEditor editor({boxes_, settings_, {}});
  editor.SetMailBox(box_);
  editor.AddRequestLine(QStringLiteral("FILES"));
  ASSERT_TRUE(editor.SaveRequest());
  auto* clear = editor.findChild<QPushButton*>(QStringLiteral("BtClear"));
  clear->click();
  ASSERT_TRUE(editor.SaveRequest());
  EXPECT_FALSE(fs::exists(Outbound() / "007b01c8.req"));
  EXPECT_EQ(notes_.Notes.back(), u"Der Request ist leer: der wartende Request an 2:123/456 wurde gelöscht");

  // The saved copy comes back.
  editor.RecoverRequest();
  EXPECT_EQ(editor.RequestLines(), QStringList{QStringLiteral("FILES")});
  EXPECT_TRUE(fs::exists(Outbound() / "007b01c8.req"));
}

TEST_F(FileReqEditorTest, FilesNamedInAMessageAreRequestedFromItsSender) {
  TFileReqEditor editor({boxes_, settings_, {}});
  editor.RequestFromMessage({2, 5020, 1042, 7}, u"Other Point", u"Other Point",
                            "Hi,\rnew here:\r  GAMES.ZIP   Games\r\rbye", meIBMPC);
  EXPECT_EQ(editor.ListModel().rowCount(), 5);
  EXPECT_TRUE(editor.Areas().empty());
  EXPECT_TRUE(editor.windowTitle().contains(QStringLiteral("Mailtext mit 5 Zeilen"))) << editor.windowTitle().toStdString();
  auto* list = editor.findChild<QListView*>(QStringLiteral("FileList"));
  emit list->doubleClicked(editor.ListModel().index(2));
  ASSERT_TRUE(editor.SaveRequest());
  EXPECT_EQ(ReadFileText(Outbound() / "139c0412.pnt" / "00000007.req"), "GAMES.ZIP\r\n");
}

TEST_F(FileReqEditorTest, SearchGoesOnFromTheTopWhenTheUserSaysSo) {
  TFileReqEditor editor({boxes_, settings_, {}});
  editor.SetMailBox(box_);
  editor.Search(QStringLiteral("area:"), false);
  EXPECT_EQ(editor.SelectedLine(), 1);
  editor.Search(QStringLiteral("area:"), false);
  EXPECT_EQ(editor.SelectedLine(), 3);
  editor.Search(QStringLiteral("area:"), false);
  EXPECT_EQ(editor.SelectedLine(), 3) << "answered no";
  notes_.Answer = true;
  editor.Search(QStringLiteral("area:"), false);
  EXPECT_EQ(editor.SelectedLine(), 1);
}

// The position of 1-based `column` of shown line `row` in the calibrator's text.
int Position(const QStringList& lines, int row, int column) {
  int at = 0;
  for (int i = 0; i < row; ++i) at += static_cast<int>(lines[i].size()) + 1;
  return at + column - 1;
}

TEST(AreaCalibrator, TwoMarksInsideOneLineEachMakeTheRecognition) {
  TestApp();
  TRecordedNotes notes;
  TInstalledNotifier installed(notes);
  const QStringList lines{QStringLiteral("+------------+"), QStringLiteral("| Area: UTILS |"),
                          QStringLiteral("+------------+")};
  TAreaCalibrator calibrator(lines, 40, QFontDatabase::systemFont(QFontDatabase::FixedFont));
  EXPECT_FALSE(calibrator.Next());
  EXPECT_EQ(notes.Notes.back(), u"error: Kein Text markiert!");
  calibrator.Mark(Position(lines, 0, 3), Position(lines, 1, 8));
  EXPECT_FALSE(calibrator.Next());
  EXPECT_EQ(notes.Notes.back(), u"error: Der markierte Bereich muß innerhalb einer Zeile liegen!");
  calibrator.Mark(Position(lines, 1, 9), Position(lines, 1, 14));
  ASSERT_TRUE(calibrator.Next());
  calibrator.Mark(Position(lines, 0, 1), Position(lines, 0, 5));
  ASSERT_TRUE(calibrator.Finish());
  ASSERT_TRUE(calibrator.Result());
  EXPECT_EQ(calibrator.Result()->Indicator, "+---");
  EXPECT_EQ(calibrator.Result()->LineOffset, 1);
  EXPECT_EQ(calibrator.Result()->Column, 9);
  EXPECT_EQ(calibrator.Result()->Width, 5);
  EXPECT_TRUE(calibrator.ForEveryMailbox());
}

TEST_F(FileReqEditorTest, ACalibrationFindsTheAreasAndBecomesTheSystemsDefault) {
  box_.AreaIndicator.clear();
  AddMailBox(box_);
  AddMailBox(box_).Address.SetAddress({2, 123, 457, 0});
  TFileReqEditor editor({boxes_, settings_, {}});
  editor.SetMailBox(box_);
  ASSERT_TRUE(editor.Areas().empty());
  editor.SelectLine(1);
  QTimer::singleShot(0, &editor, [&editor] {
    auto* calibrator = editor.findChild<TAreaCalibrator*>();
    ASSERT_NE(calibrator, nullptr);
    // Shown: lines 0 to 3; the name field in line 1, the mark before it.
    const QStringList lines{editor.ListModel().LineText(0), editor.ListModel().LineText(1),
                            editor.ListModel().LineText(2), editor.ListModel().LineText(3)};
    calibrator->Mark(Position(lines, 1, 10), Position(lines, 1, 15));
    calibrator->Next();
    calibrator->Mark(Position(lines, 1, 1), Position(lines, 1, 9));
    if (!calibrator->Finish()) calibrator->reject();
  });
  editor.CalibrateAreas();
  ASSERT_EQ(editor.Areas().size(), 2u);
  EXPECT_EQ(editor.Areas()[0].Name, "UTILS");
  EXPECT_EQ(editor.Areas()[1].Name, "FIDO");
  EXPECT_EQ(editor.MailBox().AreaIndicator, u"== Area:");
  EXPECT_EQ(boxes_.Item(0)->AreaIndicator, u"== Area:") << "the same system's mailbox keeps it";
  EXPECT_EQ(boxes_.Item(0)->AreaColumn, 10);
  EXPECT_EQ(boxes_.Item(0)->AreaSize, 5);
  EXPECT_TRUE(boxes_.Item(1)->AreaIndicator.empty()) << "another address is another system";

  // Choosing a list line shows its area.
  auto* areas = editor.findChild<QListWidget*>(QStringLiteral("AreaList"));
  editor.SelectLine(4);
  EXPECT_EQ(areas->currentRow(), 1);
  editor.SelectLine(0);
  EXPECT_EQ(areas->currentRow(), -1);
}

TEST_F(FileReqEditorTest, ChangingTheTargetKeepsTheListAndTheRequest) {
  AddMailBox(box_);
  TMailBox other;
  other.Name = u"Other BBS";
  other.Address.SetAddress({2, 240, 1, 0});
  AddMailBox(other);
  TFileReqEditor editor({boxes_, settings_, {}});
  editor.SetMailBox(box_);
  editor.AddRequestLine(QStringLiteral("FILES"));
  QTimer::singleShot(0, &editor, [&editor] {
    auto* ask = editor.findChild<QInputDialog*>();
    ASSERT_NE(ask, nullptr);
    ask->setTextValue(QStringLiteral("Other BBS"));
    ask->accept();
  });
  ASSERT_TRUE(editor.ChangeTarget());
  EXPECT_EQ(editor.MailBox().Name, u"Other BBS");
  EXPECT_EQ(editor.RequestLines(), QStringList{QStringLiteral("FILES")});
  EXPECT_EQ(editor.ListModel().rowCount(), 5);
  ASSERT_TRUE(editor.SaveRequest());
  EXPECT_EQ(ReadFileText(Outbound() / "00f00001.req"), "FILES\r\n");
  EXPECT_TRUE(editor.ShowProperties()) << "a configured mailbox has its window";

  // A node from the nodelist with no mailbox is a target of its own.
  editor.RequestFromNode({2, 5020, 1, 0}, u"Far BBS", u"Far Sysop");
  EXPECT_EQ(editor.MailBox().Name, u"Far BBS");
  EXPECT_FALSE(editor.ShowProperties());
}

}  // namespace
