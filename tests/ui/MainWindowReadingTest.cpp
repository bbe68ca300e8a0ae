// Reading through the main window with the keys: where "next unread" goes,
// taking a delete back, the folder tree following the keys, and the place
// the window keeps.
#include "ui/main/MessageListWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

#include "ListMessage.h"
#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/MessageListModel.h"

namespace {
class TAnsweringNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors.push_back(QString::fromStdU16String(text)); }
  void ShowInfo(const std::u16string& text) override { Infos.push_back(QString::fromStdU16String(text)); }
  bool AskYesNo(const std::u16string&) override { return true; }
  QStringList Errors, Infos;
};

// The MSGID of message number `n`.
std::string Id(int n) { return QString::number(n, 16).rightJustified(8, '0').toStdString(); }

// ECHO: two threads, Alpha (0; 1 answering it; 4 answering 1) and Beta (2;
// 3 answering it), unread 1, 2 and 4; all written at one time, so the list
// (newest first) shows them in reverse order of arrival, rows 4 3 2 1 0; the
// threads 2 3 | 0 1 4. OTHER, REPORT (reports) and FAV: one
// unread message each. In the folder tree the user put FAV, REPORT and OTHER
// into a folder of favourites at the top; the area list orders ECHO, OTHER,
// REPORT, FAV.
class MainWindowReadingTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    using namespace MailStatus;
    Fill(areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1), {{"Alpha", 0, 1, 0},
                                                                         {"Re: Alpha", Unread, 2, 1},
                                                                         {"Beta", Unread, 3, 0},
                                                                         {"Re: Beta", 0, 4, 3},
                                                                         {"Re: Alpha", Unread, 5, 2}});
    Fill(areas.AddAreaSilently("OTHER", "OTHER", AreaType::Echomail, -1), {{"Gamma", Unread, 6, 0}});
    Fill(areas.AddAreaSilently("REPORT", "REPORT", AreaType::Report, -1), {{"Report", Unread, 7, 0}});
    Fill(areas.AddAreaSilently("FAV", "FAV", AreaType::Echomail, -1), {{"Delta", Unread, 8, 0}});
    std::ofstream(dir.Path() / TFolderTreeModel::LayoutFileName)
        << "<?xml version=\"1.0\"?>\n<folderlayout>\n <folder name=\"Favoriten\">\n"
           "  <area name=\"FAV\" areaname=\"FAV\"/>\n  <area name=\"Berichte\" areaname=\"REPORT\"/>\n"
           "  <area name=\"OTHER\" areaname=\"OTHER\"/>\n </folder>\n</folderlayout>\n";
    OpenWindow();
  }
  void TearDown() override { window.reset(); }

  struct TSpec {
    std::string Subject;
    uint16_t Status;
    int Id, Answers;
  };
  static void Fill(TArea* area, std::initializer_list<TSpec> specs, const std::string& text = "") {
    ASSERT_TRUE(area->Open());
    for (const TSpec& s : specs)
      area->AddMessage(ListMessage("Ann", s.Subject, 0, s.Status, Id(s.Id), s.Answers ? Id(s.Answers) : "", text));
    ASSERT_TRUE(area->Flush(false));
    area->Close();
  }
  void OpenWindow() {
    window.reset();
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->resize(1100, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  TArea* Area(const char* name) { return areas.FindByName(name); }
  void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  QWidget* List() { return window->MessageList(); }
  QWidget* Threads() { return window->ThreadTreeView(); }
  QScrollBar* Pages() { return static_cast<QTextBrowser*>(window->ReadingView())->verticalScrollBar(); }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TAnsweringNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
};

const QString EndOfArea = QStringLiteral(
    "Keine ungelesenen Nachrichten mehr in diesem Ordner; die Leertaste führt zum nächsten Ordner mit ungelesener "
    "Post.");
}  // namespace

TEST_F(MainWindowReadingTest, NextUnreadGoesDownTheRowsThenSaysTheAreaIsReadThenGoesOn) {
  window->SelectArea(Area("ECHO"));
  window->GotoMessage(3);  // the second row
  struct Step {
    int Key;
    int Shown;
  } steps[] = {
      {Qt::Key_Space, 2},  // the next row down, not the next index up
      {Qt::Key_N, 1},
      {Qt::Key_Space, 4},  // past the last row: the unread one at the top
  };
  for (const Step& step : steps) {
    Press(List(), step.Key);
    EXPECT_EQ(window->CurrentIndex(), step.Shown);
  }
  // The toolbar's button: nothing unread is left, and the status line says so.
  window->Action(TMainCommand::AcShowNextUnread)->trigger();
  EXPECT_EQ(window->CurrentArea(), Area("ECHO"));
  EXPECT_EQ(window->CurrentIndex(), 4);
  EXPECT_EQ(window->StatusText(), EndOfArea);
  // Asked again: the next area with unread mail in the tree's order, at its unread message.
  Press(window->ReadingView(), Qt::Key_Space);
  EXPECT_EQ(window->CurrentArea(), Area("REPORT"));
}

TEST_F(MainWindowReadingTest, InTheThreadViewNextUnreadFinishesTheThreadItIsIn) {
  window->SelectArea(Area("ECHO"));
  window->GotoMessage(0);  // Alpha, the last row of the list
  window->Action(TMainCommand::MnShowTree)->trigger();
  for (int shown : {1, 4, 2}) {  // Alpha's answers first, then Beta
    Press(Threads(), Qt::Key_N);
    EXPECT_EQ(window->CurrentIndex(), shown);
  }
}

TEST_F(MainWindowReadingTest, SpacePagesThroughALongMessageBeforeGoingOn) {
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "Line " + std::to_string(i) + " of a long message\r";
  // Rows: Long (1), Gamma (0).
  Fill(Area("OTHER"), {{"Long", MailStatus::Unread, 9, 0}}, lines);
  Area("OTHER")->SetLastRead(1);
  window->SelectArea(Area("OTHER"));
  ASSERT_EQ(window->CurrentIndex(), 1);
  ASSERT_GT(Pages()->maximum(), 0);
  int pages = 0;
  while (window->CurrentIndex() == 1 && pages < 100) {
    const int before = Pages()->value(), end = Pages()->maximum();
    Press(pages % 2 ? List() : window->ReadingView(), Qt::Key_Space);
    if (window->CurrentIndex() == 1) EXPECT_GT(Pages()->value(), before) << "page " << pages;
    else EXPECT_EQ(before, end) << "went on before the end";
    ++pages;
  }
  EXPECT_GT(pages, 2);
  EXPECT_EQ(window->CurrentIndex(), 0);
}

TEST_F(MainWindowReadingTest, NextAreaWithUnreadGoesByTheTreeWithTheInternalAreasLast) {
  window->SelectArea(Area("REPORT"));  // read now
  // FAV first, though last in the area list; past REPORT, which stands
  // before OTHER in the favourites, to OTHER; then ECHO.
  for (const char* next : {"FAV", "OTHER", "ECHO"}) {
    Press(List(), Qt::Key_A);
    EXPECT_EQ(window->CurrentArea(), Area(next));
  }
  // ECHO opened at its first unread row, not at the read one it was left at.
  EXPECT_EQ(window->CurrentIndex(), 4);
  // Ctrl+Shift+Down is the same command; no other area has unread mail left.
  Press(List(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->CurrentArea(), Area("ECHO"));
  EXPECT_EQ(window->StatusText(), QStringLiteral("Keine andere Area hat ungelesene Nachrichten."));
}

TEST_F(MainWindowReadingTest, ADeleteIsTakenBackWithCtrlZWhileTheAreaStaysOpen) {
  window->SelectArea(Area("ECHO"));
  window->GotoMessage(3);
  QAction* undo = window->Action(TMainCommand::AcUndoDelete);
  EXPECT_FALSE(undo->isEnabled());
  Press(List(), Qt::Key_D);
  ASSERT_EQ(Area("ECHO")->Count(), 4);
  EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("Strg+Z")));
  ASSERT_TRUE(undo->isEnabled());

  // Someone else holds the area: the user is told, the undo stays.
  ASSERT_TRUE(Area("ECHO")->TryLock(true));
  Press(List(), Qt::Key_Z, Qt::ControlModifier);
  Area("ECHO")->Unlock();
  EXPECT_EQ(Area("ECHO")->Count(), 4);
  EXPECT_EQ(notifier.Infos.size(), 1);
  EXPECT_TRUE(undo->isEnabled());

  Press(List(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(Area("ECHO")->Count(), 5);
  EXPECT_EQ(window->View().Entry(window->CurrentIndex()).Subject.Str(), "Re: Beta");
  EXPECT_FALSE(window->View().Entry(window->CurrentIndex()).Has(MailStatus::Unread));
  EXPECT_EQ(Area("ECHO")->Counters().UnreadCount, 2);  // Alpha's two answers
  EXPECT_NE(static_cast<QTextBrowser*>(window->ReadingView())->toPlainText().indexOf("Text of Re: Beta"), -1);
  EXPECT_FALSE(undo->isEnabled());

  // Only while the area stays open.
  Press(List(), Qt::Key_Delete);
  ASSERT_EQ(Area("ECHO")->Count(), 4);
  window->SelectArea(Area("OTHER"));
  EXPECT_FALSE(undo->isEnabled());
  window->SelectArea(Area("ECHO"));
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(notifier.Errors.isEmpty());
}

TEST_F(MainWindowReadingTest, TheFolderTreeOpensTheAreaItsKeysRestOn) {
  window->SelectArea(Area("FAV"));
  QTreeView* tree = static_cast<QTreeView*>(window->FolderTree());
  Press(tree, Qt::Key_Down);  // REPORT
  Press(tree, Qt::Key_Down);  // OTHER
  QTRY_COMPARE_WITH_TIMEOUT(window->CurrentArea(), Area("OTHER"), 5000);
  EXPECT_TRUE(tree->hasFocus());
  // Shift widens the selection for the area commands and opens nothing.
  Press(tree, Qt::Key_Up, Qt::ShiftModifier);
  QTest::qWait(2 * static_cast<int>(TFolderTreeView::OpenDelay.count()));
  EXPECT_EQ(window->CurrentArea(), Area("OTHER"));
}

TEST_F(MainWindowReadingTest, TheSortButtonPointsAsTheHeaderDoes) {
  // The arrow Qt's header draws for an order.
  struct THeaderProbe : QHeaderView {
    THeaderProbe() : QHeaderView(Qt::Horizontal) {}
    Qt::ArrowType Arrow(const QHeaderView& shown) {
      QStandardItemModel model(1, 1);
      setModel(&model);
      setSortIndicatorShown(true);
      setSortIndicator(0, shown.sortIndicatorOrder());
      QStyleOptionHeader option;
      initStyleOptionForIndex(&option, 0);
      setModel(nullptr);
      return option.sortIndicator == QStyleOptionHeader::SortUp ? Qt::UpArrow : Qt::DownArrow;
    }
  } probe;
  auto* direction = window->findChild<QToolButton*>(QStringLiteral("BtnSortDirection"));
  ASSERT_NE(direction, nullptr);
  window->SelectArea(Area("ECHO"));
  for (int click = 0; click < 2; ++click) {
    EXPECT_EQ(direction->arrowType(), probe.Arrow(*window->MessageList()->header())) << click;
    direction->click();
  }
}

TEST_F(MainWindowReadingTest, ReadingForwardKeepsTheRowOffTheLastLine) {
  TArea* big = areas.AddAreaSilently("BIG", "BIG", AreaType::Echomail, -1);
  ASSERT_TRUE(big->Open());
  for (int i = 0; i < 120; ++i) big->AddMessage(ListMessage("Ann", "Subject", 0, 0, Id(100 + i)));
  ASSERT_TRUE(big->Flush(false));
  big->Close();
  window->SelectArea(big);
  window->Action(TMainCommand::AcShowFirst)->trigger();
  QTreeView* list = window->MessageList();
  const int rowHeight = list->visualRect(list->currentIndex()).height();
  for (int step = 0; step < 60; ++step) {
    Press(List(), Qt::Key_F);
    const QRect row = list->visualRect(list->currentIndex());
    EXPECT_TRUE(list->viewport()->rect().contains(row)) << step;
    EXPECT_LE(row.bottom() + rowHeight, list->viewport()->height()) << "on the last line at " << step;
  }
}

TEST_F(MainWindowReadingTest, TheAreaShownAtTheEndIsShownAtTheNextStart) {
  EXPECT_EQ(window->StartArea(), nullptr);  // no NETMAIL in this list, nothing stored yet
  window->SelectArea(Area("OTHER"));
  window->StoreLayout();
  OpenWindow();
  EXPECT_EQ(window->StartArea(), Area("OTHER"));
  registry.WriteString("Forms\\MainForm", "LastArea", "GONE");
  EXPECT_EQ(window->StartArea(), nullptr);
}
