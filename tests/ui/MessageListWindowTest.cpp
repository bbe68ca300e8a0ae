#include "ui/main/MessageListWindow.h"

#include "automation/FilterList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <thread>

#include "ListMessage.h"
#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "msgbase/model/Mail.h"
#include "msgbase/search/SearchRequest.h"
#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "ui/main/CompactRowDelegate.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/ListColumnFit.h"
#include "ui/main/MessageListModel.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/msgbase/CopyMails.h"

namespace {
class TRecordingNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors.push_back(QString::fromStdU16String(text)); }
  void ShowInfo(const std::u16string& text) override { Infos.push_back(QString::fromStdU16String(text)); }
  bool AskYesNo(const std::u16string& text) override {
    Questions.push_back(QString::fromStdU16String(text));
    return Answer;
  }
  QStringList Errors, Infos, Questions;
  bool Answer = true;
};

// An area list with ECHO (five messages, two threads, three unread),
// a separator and OTHER (one unread message).
class MessageListWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    TArea* echo = areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1);
    areas.AddSeparator();
    TArea* other = areas.AddAreaSilently("OTHER", "OTHER", AreaType::Echomail, -1);
    using namespace MailStatus;
    echo->Open();
    echo->AddMessage(ListMessage("Ann", "Alpha", 1000, 0, "00000001"));
    echo->AddMessage(ListMessage("Bob", "Re: Alpha", 2000, Unread, "00000002", "00000001"));
    echo->AddMessage(ListMessage("Cid", "Beta", 3000, Unread | ToUser, "00000003"));
    echo->AddMessage(ListMessage("Dan", "Re: Beta", 4000, 0, "00000004", "00000003"));
    echo->AddMessage(ListMessage("Eve", "Re: Alpha", 5000, Unread, "00000005", "00000002"));
    ASSERT_TRUE(echo->Flush(false));
    echo->Close();
    other->Open();
    other->AddMessage(ListMessage("Fay", "Gamma", 6000, Unread, "00000006"));
    ASSERT_TRUE(other->Flush(false));
    other->Close();
    window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->resize(1100, 700);
    window->show();
    // Shortcuts and focus need the active window.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override { window.reset(); }

  TArea* Echo() { return areas.FindByName("ECHO"); }
  void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TRecordingNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
};
}  // namespace

TEST_F(MessageListWindowTest, SelectingAnAreaShowsLastReadAndMarksItRead) {
  Echo()->SetLastRead(2);
  window->SelectArea(Echo());
  EXPECT_EQ(window->CurrentArea(), Echo());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("ECHO - Harbinet"));
  EXPECT_EQ(window->CurrentIndex(), 2);
  EXPECT_TRUE(window->ReadingView()->isVisible());
  EXPECT_NE(static_cast<QTextBrowser*>(window->ReadingView())->toPlainText().indexOf("Text of Beta"), -1);
  // Unread in step everywhere: entry, area counters, status line, thread sums.
  EXPECT_FALSE(window->View().Entry(2).Has(MailStatus::Unread));
  EXPECT_EQ(Echo()->Counters().UnreadCount, 2);
  EXPECT_EQ(window->StatusText(), QStringLiteral("5 Nachrichten (1 an Sie, 2 ungelesen)"));
  const TThreadTree& threads = window->View().Threads();
  int unreadInTopics = 0;
  for (int top : threads.TopLevel()) unreadInTopics += threads.Node(top).Aggregate.Unread;
  EXPECT_EQ(unreadInTopics, 2);
  EXPECT_EQ(Echo()->LastRead(), 2);
}

TEST_F(MessageListWindowTest, KeyboardNavigatesMessagesAndAreas) {
  window->SelectArea(Echo());  // sorted by date written, newest first
  window->GotoMessage(4);
  QWidget* reading = window->ReadingView();
  Press(reading, Qt::Key_Right);
  EXPECT_EQ(window->CurrentIndex(), 3);
  Press(reading, Qt::Key_Left);
  EXPECT_EQ(window->CurrentIndex(), 4);
  // Next unread goes down the rows shown, from the last one around to the
  // top, past 4 and 3, which are read.
  window->GotoMessage(0);
  Press(window->MessageList(), Qt::Key_Space);
  EXPECT_EQ(window->CurrentIndex(), 2);
  Press(window->MessageList(), Qt::Key_Space);
  EXPECT_EQ(window->CurrentIndex(), 1);
  // Next area skips the separator.
  Press(window->MessageList(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("OTHER"));
  // Escape in the folder tree gives the focus to the message list.
  Press(window->FolderTree(), Qt::Key_Escape);
  EXPECT_TRUE(window->MessageList()->hasFocus());
}

TEST_F(MessageListWindowTest, SingleKeysReadWithoutCtrlAndTheFolderTreeKeepsItsLetters) {
  window->SelectArea(Echo());
  window->GotoMessage(4);
  // Forward and back go by the shown order, as the arrows do.
  Press(window->ReadingView(), Qt::Key_F);
  EXPECT_EQ(window->CurrentIndex(), 3);
  Press(window->MessageList(), Qt::Key_B);
  EXPECT_EQ(window->CurrentIndex(), 4);
  // N is the next unread message, in the thread view too.
  window->GotoMessage(0);
  Press(window->MessageList(), Qt::Key_N);
  EXPECT_EQ(window->CurrentIndex(), 2);
  window->Action(TMainCommand::MnShowTree)->trigger();
  Press(window->findChild<QTreeView*>(QStringLiteral("ThreadView")), Qt::Key_N);
  EXPECT_EQ(window->CurrentIndex(), 1);
  window->Action(TMainCommand::MnShowList)->trigger();
  // Reading has left ECHO without unread mail; one message unread again.
  window->Action(TMainCommand::AcMarkUnread)->trigger();
  ASSERT_GT(Echo()->Counters().UnreadCount, 0);
  // A goes to the next area with unread mail, past the separator and around the end.
  Press(window->MessageList(), Qt::Key_A);
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("OTHER"));
  Press(window->MessageList(), Qt::Key_A);
  EXPECT_EQ(window->CurrentArea(), Echo());
  // With Ctrl, or in the folder tree, a letter is no reading key.
  const int shown = window->CurrentIndex();
  Press(window->MessageList(), Qt::Key_F, Qt::ControlModifier);
  Press(window->FolderTree(), Qt::Key_A);
  EXPECT_EQ(window->CurrentArea(), Echo());
  EXPECT_EQ(window->CurrentIndex(), shown);
  // Every area read: A stays and the status line says why.
  for (TArea* area : {Echo(), areas.FindByName("OTHER")}) {
    window->SelectArea(area);
    window->Action(TMainCommand::AcMarkAllRead)->trigger();
  }
  Press(window->MessageList(), Qt::Key_A);
  EXPECT_EQ(window->CurrentArea(), areas.FindByName("OTHER"));
  EXPECT_EQ(window->StatusText(), QStringLiteral("Keine andere Area hat ungelesene Nachrichten."));
}

TEST_F(MessageListWindowTest, ArrowsInTheListShowTheFocusedMessage) {
  window->SelectArea(Echo());
  window->GotoMessage(4);  // first row
  Press(window->MessageList(), Qt::Key_Down);
  EXPECT_EQ(window->CurrentIndex(), 3);
  Press(window->MessageList(), Qt::Key_End);
  EXPECT_EQ(window->CurrentIndex(), 0);
}

TEST_F(MessageListWindowTest, DeleteKeyRemovesTheSelectionAndShowsTheNextRow) {
  window->SelectArea(Echo());
  window->GotoMessage(3);  // rows: 4 3 2 1 0
  Press(window->MessageList(), Qt::Key_Delete);
  EXPECT_EQ(Echo()->Count(), 4);
  EXPECT_EQ(window->CurrentIndex(), 2);  // the old index 2, still 2 after the purge
  EXPECT_EQ(window->View().Entry(2).Subject.Str(), "Beta");
  // The last row goes: the new last row is shown.
  window->GotoMessage(0);
  Press(window->MessageList(), Qt::Key_Delete);
  EXPECT_EQ(window->View().Entry(window->CurrentIndex()).FromName.Str(), "Bob");
}

TEST_F(MessageListWindowTest, DeleteIsRefusedWhileAWorkerHoldsTheArea) {
  window->SelectArea(Echo());
  ASSERT_TRUE(Echo()->TryLock(true));
  Press(window->MessageList(), Qt::Key_Delete);
  Echo()->Unlock();
  EXPECT_EQ(Echo()->Count(), 5);
  ASSERT_EQ(notifier.Infos.size(), 1);
  EXPECT_TRUE(notifier.Infos[0].contains("ECHO"));
}

TEST_F(MessageListWindowTest, CatchUpMarksTheChosenAreaReadThroughTheShownList) {
  window->SelectArea(Echo());  // also the area chosen in the folder tree
  ASSERT_TRUE(window->Action(TMainCommand::AcAreaCatchup)->isEnabled());
  ASSERT_TRUE(Echo()->TryLock(false));  // an import reading it
  window->Action(TMainCommand::AcAreaCatchup)->trigger();
  Echo()->Unlock();
  ASSERT_EQ(notifier.Infos.size(), 1);
  EXPECT_EQ(Echo()->Counters().UnreadCount, 3);

  window->Action(TMainCommand::AcAreaCatchup)->trigger();
  EXPECT_EQ(Echo()->Counters().UnreadCount, 0);
  EXPECT_EQ(Echo()->OpenCount(), 1);  // the window's own
  EXPECT_FALSE(Echo()->Lock().IsLocked());
  EXPECT_EQ(window->StatusText(), QStringLiteral("5 Nachrichten (1 an Sie)"));
  for (int top : window->View().Threads().TopLevel()) EXPECT_EQ(window->View().Threads().Node(top).Aggregate.Unread, 0);
  EXPECT_EQ(notifier.Infos.size(), 1);
  EXPECT_TRUE(notifier.Errors.isEmpty());
}

// Cleaning up the chosen areas deletes mail, so it asks first; "No" leaves
// every message, "Yes" runs the areas' maintenance.
TEST_F(MessageListWindowTest, CleanUpOfTheChosenAreasAsksAndThenRunsTheirMaintenance) {
  TAreaSettings s = Echo()->Settings();
  s.ApplyNumber = true;
  s.MaxNumber = 2;
  Echo()->SetSettings(s);
  window->SelectArea(Echo());
  QAction* cleanUp = window->Action(TMainCommand::AcMaintainAreas);
  ASSERT_TRUE(cleanUp->isEnabled());

  notifier.Answer = false;
  cleanUp->trigger();
  ASSERT_EQ(notifier.Questions.size(), 1);
  EXPECT_TRUE(notifier.Questions[0].contains(QStringLiteral("aufräumen")));
  EXPECT_FALSE(TAreaRunWindow::AnyRunning());
  EXPECT_EQ(Echo()->Count(), 5);

  notifier.Answer = true;
  cleanUp->trigger();
  EXPECT_EQ(notifier.Questions.size(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(!TAreaRunWindow::AnyRunning(), 30000);
  // The two read messages went; the default clean-up mask keeps unread mail.
  TOpenArea open(*Echo());
  EXPECT_EQ(Echo()->Count(), 3);
}

TEST_F(MessageListWindowTest, TheFolderMenuAppendsSeparatorsAndSortsTheAreasBetweenThem) {
  auto* folderMenu = window->menuBar()->findChild<QMenu*>(QStringLiteral("MnFolder"));
  ASSERT_NE(folderMenu, nullptr);
  QAction* addSeparator = window->Action(TMainCommand::AcAddSeparator);
  QAction* sort = window->Action(TMainCommand::AcSortAreas);
  EXPECT_TRUE(folderMenu->actions().contains(addSeparator));
  EXPECT_TRUE(folderMenu->actions().contains(sort));
  ASSERT_TRUE(addSeparator->isEnabled() && sort->isEnabled());
  int saves = 0;
  window->SetConfigurationHooks({.SettingsWindow = nullptr, .SaveConfiguration = [&] { ++saves; }});

  addSeparator->trigger();
  areas.AddAreaSilently("B.AREA", "B.AREA", AreaType::Echomail, -1);
  areas.AddAreaSilently("A.AREA", "A.AREA", AreaType::Echomail, -1);
  sort->trigger();
  std::vector<std::string> names;
  for (int i = 0; i < areas.Count(); ++i) names.push_back(areas.Item(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"ECHO", "!SEP!", "OTHER", "!SEP!", "A.AREA", "B.AREA"}));
  EXPECT_EQ(areas.Item(3)->Type(), AreaType::Separator);
  EXPECT_EQ(saves, 2) << "each change is stored at once";
  EXPECT_TRUE(notifier.Infos.isEmpty());
}

TEST_F(MessageListWindowTest, TheDisplayMaskFiltersTheListAndTheFilterButtonSaysHowMany) {
  TSearchRequest unreadOnly = DisplayMaskRequest();
  unreadOnly.FlagMask = MailStatus::Unread;
  unreadOnly.FlagValues = MailStatus::Unread;
  TAreaSettings echo = Echo()->Settings();
  echo.Masks.DisplayMask = StoredKeyFromRequest(echo.Masks.DisplayMask, unreadOnly);
  Echo()->SetSettings(echo);

  window->SelectArea(Echo());  // showing one marks it read: the mask then hides it too
  auto* filter = window->findChild<QToolButton*>(QStringLiteral("BtnFilter"));
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->isEnabled());
  EXPECT_TRUE(filter->isChecked());
  const int shown = window->View().List().Count();
  EXPECT_GE(shown, 2);
  EXPECT_EQ(window->View().List().HiddenCount(), 5 - shown);
  for (int index : window->View().List().Indexes()) EXPECT_TRUE(window->View().Entry(index).Has(MailStatus::Unread) || index == window->CurrentIndex());

  echo.Masks.DisplayMask = StoredKeyFromRequest(echo.Masks.DisplayMask, DisplayMaskRequest());
  Echo()->SetSettings(echo);
  window->RefreshMessageList();
  EXPECT_EQ(window->View().List().Count(), 5);
  EXPECT_FALSE(filter->isChecked());
}

TEST_F(MessageListWindowTest, MessagesDroppedOnAnAreaAreCopiedOrMovedThere) {
  window->SelectArea(Echo());
  auto* tree = window->findChild<TFolderTreeView*>();
  ASSERT_NE(tree, nullptr);
  TArea* other = areas.FindByName("OTHER");
  // The transfer dialog asks first; the test answers "Ok" once.
  QTimer answer;
  bool answered = false;
  QObject::connect(&answer, &QTimer::timeout, [&answered] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* copy = qobject_cast<TCopyMails*>(w); copy && copy->isVisible() && !answered) {
        answered = true;
        copy->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
      }
  });
  answer.start(20);
  emit tree->MessagesDropped(other, {0, 1}, true);
  answer.stop();
  ASSERT_TRUE(answered);
  other->Open();
  EXPECT_EQ(other->Count(), 3);
  other->Close();
  EXPECT_EQ(window->View().List().Count(), 5);
}

TEST_F(MessageListWindowTest, DeleteInTheReadingPaneTogglesMarked) {
  window->SelectArea(Echo());
  window->GotoMessage(1);
  auto* list = static_cast<TMessageListModel*>(window->MessageList()->model());
  const QModelIndex row = list->IndexOf(1);
  EXPECT_FALSE(row.data(Qt::BackgroundRole).isValid());
  Press(window->ReadingView(), Qt::Key_Delete);
  EXPECT_TRUE(window->View().Entry(1).Has(MailStatus::Marked));
  EXPECT_EQ(Echo()->Count(), 5);
  // The list shows the mark.
  EXPECT_TRUE(list->IndexOf(1).data(Qt::BackgroundRole).isValid());
  Press(window->ReadingView(), Qt::Key_Delete);
  EXPECT_FALSE(window->View().Entry(1).Has(MailStatus::Marked));
  EXPECT_FALSE(list->IndexOf(1).data(Qt::BackgroundRole).isValid());
}

TEST_F(MessageListWindowTest, ThreadViewKeepsTheSelectionAndMarksReadConsistently) {
  window->SelectArea(Echo());
  window->GotoMessage(4);
  window->Action(TMainCommand::AcChangeViewStyle)->trigger();
  ASSERT_TRUE(window->ThreadViewShown());
  QModelIndex current = window->ThreadTreeView()->currentIndex();
  EXPECT_EQ(current.data(Qt::UserRole + 1).toInt(), 4);
  window->Action(TMainCommand::AcMarkUnread)->trigger();
  EXPECT_TRUE(Echo()->GetEntry(4).Has(MailStatus::Unread));
  QModelIndex topic = current.parent().parent().parent();
  EXPECT_FALSE(topic.parent().isValid());
  EXPECT_TRUE(topic.data(Qt::DisplayRole).toString().contains(" - 2 ungelesen"));
  EXPECT_TRUE(topic.data(Qt::FontRole).value<QFont>().bold());
  window->Action(TMainCommand::AcMarkAllRead)->trigger();
  EXPECT_EQ(Echo()->Counters().UnreadCount, 0);
  EXPECT_FALSE(topic.data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MessageListWindowTest, HeaderClicksSortAndTheLayoutIsStored) {
  window->SelectArea(Echo());
  QHeaderView* header = window->MessageList()->header();
  emit header->sectionClicked(TMessageListModel::ColFrom);
  EXPECT_EQ(window->View().List().Indexes(), (std::vector<int>{0, 1, 2, 3, 4}));
  emit header->sectionClicked(TMessageListModel::ColFrom);
  EXPECT_EQ(window->View().List().Indexes(), (std::vector<int>{4, 3, 2, 1, 0}));
  window->StoreLayout();
  EXPECT_EQ(registry.ReadInteger("Layout", "MessageListSortCol", 0), 1);
  EXPECT_EQ(registry.ReadInteger("Layout", "MessageListSortDir", 0), 1);
  EXPECT_GT(registry.ReadInteger("Layout", "MessageListColsSize", 0), 0);

  registry.WriteBinary("Layout", "MessageListCols", 3, "bad");
  registry.WriteInteger("Layout", "MessageListColsSize", 3);
  TMessageListWindow second(areas, uplinks, textGroups, charsets, registry, settings);
  second.SelectArea(Echo());
  EXPECT_EQ(second.View().List().Indexes(), (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_FALSE(second.MessageList()->header()->isSectionHidden(TMessageListModel::ColSubject));
}

TEST_F(MessageListWindowTest, ClosingWaitsForRunningWork) {
  std::unique_ptr<QThread> worker(QThread::create([] { QThread::msleep(200); }));
  worker->start();
  window->TrackWork(worker.get());
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Warte auf Ende")));
  QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
  worker->wait();
}

TEST_F(MessageListWindowTest, WorkersRefreshThroughQueuedCalls) {
  window->SelectArea(Echo());
  std::thread toss([this] {
    Echo()->AddMessage(ListMessage("Gus", "Delta", 7000, MailStatus::Unread, "00000007"));
    Echo()->Flush(false);
    QMetaObject::invokeMethod(window.get(), "RefreshMessageList", Qt::QueuedConnection);
  });
  toss.join();
  QTRY_COMPARE(window->View().Count(), 6);
  EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("6 Nachrichten")));
}

TEST_F(MessageListWindowTest, ReplyCyclesAreReportedOnceAndEveryMessageStays) {
  TArea* loop = areas.AddAreaSilently("LOOP", "LOOP", AreaType::Echomail, -1);
  loop->Open();
  loop->AddMessage(ListMessage("A", "x", 100, 0, "0000000a", "0000000b"));
  loop->AddMessage(ListMessage("B", "x", 200, 0, "0000000b", "0000000a"));
  ASSERT_TRUE(loop->Flush(false));
  loop->Close();
  window->SelectArea(loop);
  EXPECT_EQ(notifier.Errors, QStringList{QStringLiteral("Überkreuzende REPLYs!")});
  window->Action(TMainCommand::MnShowTree)->trigger();
  EXPECT_EQ(window->ThreadTreeView()->model()->rowCount(), 1);
}

TEST_F(MessageListWindowTest, AtStartTheShownMessageIsTheHighlightedRowInView) {
  TArea* big = areas.AddAreaSilently("BIG", "BIG", AreaType::Echomail, -1);
  big->Open();
  for (int i = 0; i < 300; ++i)
    big->AddMessage(ListMessage("Ann", "Subject " + std::to_string(i), 10000 + 60 * static_cast<uint32_t>(i), 0,
                            QString::number(0x100 + i, 16).rightJustified(8, '0').toStdString()));
  ASSERT_TRUE(big->Flush(false));
  big->SetLastRead(150);
  big->Close();
  // The start sequence of the program: a fresh window is shown, then the area selected.
  window.reset();
  window = std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
  window->SetNotifier(&notifier);
  window->show();
  window->SelectArea(big);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(50);
  ASSERT_EQ(window->CurrentIndex(), 150);
  QTreeView* list = window->MessageList();
  QModelIndex current = list->currentIndex();
  EXPECT_EQ(current.data(TMessageListModel::IndexRole).toInt(), 150);
  QModelIndexList selected = list->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data(TMessageListModel::IndexRole).toInt(), 150);
  EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(current))) << "scrolled into view";
}

TEST_F(MessageListWindowTest, TextStylesStartOffAndAreNotKeptInTheLayout) {
  EXPECT_FALSE(window->Action(TMainCommand::AcShowTextStyles)->isChecked());
  window->Action(TMainCommand::AcShowTextStyles)->trigger();
  window->StoreLayout();
  TMessageListWindow next(areas, uplinks, textGroups, charsets, registry, settings);
  EXPECT_FALSE(next.Action(TMainCommand::AcShowTextStyles)->isChecked());
}

namespace {
// The main window at the smallest size a user meets, 1024 x 640, with a
// message of ECHO shown.
class MainWindowLayoutTest : public MessageListWindowTest {
protected:
  void SetUp() override {
    MessageListWindowTest::SetUp();
    window->resize(1024, 640);
    window->SelectArea(Echo());
    window->GotoMessage(0);
    QApplication::processEvents();
  }
  std::unique_ptr<TMessageListWindow> Open() {
    return std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
  }
  QHeaderView* Header() { return window->MessageList()->header(); }
  QSplitter* Content() { return window->findChild<QSplitter*>(QStringLiteral("ContentSplitter")); }
  int Chars() { return window->MessageList()->fontMetrics().averageCharWidth(); }
};
}  // namespace

TEST(ListColumnFitTest, TheReceiverGivesWayFirstThenTheOthersDownToTheirMinimum) {
  const TGiveWay columns[] = {{100, 0}, {60, 0}, {150, 50}};
  // Room for all: everyone keeps the chosen width.
  EXPECT_EQ(FitListColumns(1000, 200, 200, columns), (std::vector<int>{100, 60, 150}));
  // 40 missing: only the receiver shrinks.
  EXPECT_EQ(FitListColumns(670, 200, 200, columns), (std::vector<int>{60, 60, 150}));
  // The receiver and the size are gone, the sender keeps its minimum.
  EXPECT_EQ(FitListColumns(300, 200, 200, columns), (std::vector<int>{0, 0, 50}));
  // A hidden column (0) takes nothing.
  const TGiveWay hidden[] = {{0, 0}, {60, 0}, {150, 50}};
  EXPECT_EQ(FitListColumns(580, 200, 200, hidden), (std::vector<int>{0, 30, 150}));
}

TEST_F(MainWindowLayoutTest, AtTheSmallestWindowTheSubjectStaysReadableWithTheReadingPaneBelowOrBeside) {
  const int senderBefore = Header()->sectionSize(TMessageListModel::ColFrom);
  window->Action(TMainCommand::AcBottom)->trigger();
  QApplication::processEvents();
  EXPECT_GE(Header()->sectionSize(TMessageListModel::ColSubject), 24 * Chars());
  window->Action(TMainCommand::AcRight)->trigger();
  QApplication::processEvents();
  // Beside the reading pane the list has half the room: the receiver gave way,
  // the subject and the date stay in view.
  EXPECT_LT(Header()->sectionSize(TMessageListModel::ColTo), senderBefore);
  EXPECT_GE(Header()->sectionSize(TMessageListModel::ColSubject), 15 * Chars());
  // Nothing runs off to the right.
  EXPECT_LE(Header()->length(), window->MessageList()->viewport()->width());
  // The widths the user chose come back with the room.
  window->Action(TMainCommand::AcBottom)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Header()->sectionSize(TMessageListModel::ColFrom), senderBefore);
}

TEST_F(MainWindowLayoutTest, BelowAThirdOfTheWindowTheRowsTurnCompactAndBack) {
  window->Action(TMainCommand::AcRight)->trigger();
  const int total = Content()->width();
  Content()->setSizes({total / 3, total - total / 3});
  QApplication::processEvents();
  QWidget* pane = window->MessageList()->parentWidget()->parentWidget();
  ASSERT_LT(pane->width(), window->width() / 3);
  EXPECT_TRUE(Header()->isHidden());
  EXPECT_NE(qobject_cast<TCompactRowDelegate*>(
                window->MessageList()->itemDelegateForColumn(TMessageListModel::ColSubject)),
            nullptr);
  Content()->setSizes({total * 2 / 3, total - total * 2 / 3});
  QApplication::processEvents();
  ASSERT_GE(pane->width(), window->width() / 3);
  EXPECT_FALSE(Header()->isHidden());
  EXPECT_FALSE(Header()->isSectionHidden(TMessageListModel::ColFrom));
  EXPECT_EQ(window->MessageList()->itemDelegateForColumn(TMessageListModel::ColSubject), nullptr);
}

TEST_F(MainWindowLayoutTest, TheHeaderMenuShowsAndHidesColumnsAndTheChoiceIsKept) {
  ASSERT_TRUE(Header()->isSectionHidden(TMessageListModel::ColArrived));
  emit Header()->customContextMenuRequested(QPoint(5, 5));
  auto* menu = window->findChild<QMenu*>(QStringLiteral("MnListColumns"));
  ASSERT_NE(menu, nullptr);
  const QString received = window->MessageList()->model()->headerData(TMessageListModel::ColArrived, Qt::Horizontal).toString();
  QAction* arrived = nullptr;
  for (QAction* action : menu->actions()) {
    EXPECT_NE(action->text(), window->MessageList()->model()->headerData(TMessageListModel::ColSubject, Qt::Horizontal).toString());
    if (action->text() == received) arrived = action;
  }
  ASSERT_NE(arrived, nullptr);
  EXPECT_FALSE(arrived->isChecked());
  arrived->trigger();
  menu->close();
  EXPECT_FALSE(Header()->isSectionHidden(TMessageListModel::ColArrived));

  window->StoreLayout();
  std::unique_ptr<TMessageListWindow> second = Open();
  EXPECT_FALSE(second->MessageList()->header()->isSectionHidden(TMessageListModel::ColArrived));
}

TEST_F(MainWindowLayoutTest, NetmailShowsTheAddressesBesideTheNamesAndEchomailDoesNot) {
  TArea* netmail = areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
  netmail->Open();
  std::unique_ptr<TMail> mail = ListMessage("Ann", "Routed", 1000, 0, "00000009");
  mail->Header.OrigAddr = {2, 240, 1, 0};
  mail->Header.DestAddr = {2, 240, 1, 42};
  netmail->AddMessage(std::move(mail));
  ASSERT_TRUE(netmail->Flush(false));
  netmail->Close();
  std::unique_ptr<TMessageListWindow> w = Open();
  w->resize(1024, 640);
  w->show();
  QHeaderView* header = w->MessageList()->header();
  using M = TMessageListModel;

  w->SelectArea(netmail);
  QApplication::processEvents();
  for (int column : {M::ColFromAddr, M::ColToAddr}) EXPECT_FALSE(header->isSectionHidden(column)) << column;
  // Each address stands right of its name.
  EXPECT_EQ(header->visualIndex(M::ColFromAddr), header->visualIndex(M::ColFrom) + 1);
  EXPECT_EQ(header->visualIndex(M::ColToAddr), header->visualIndex(M::ColTo) + 1);
  const QAbstractItemModel* model = w->MessageList()->model();
  EXPECT_EQ(model->index(0, M::ColFromAddr).data().toString(), QStringLiteral("2:240/1"));
  EXPECT_EQ(model->index(0, M::ColToAddr).data().toString(), QStringLiteral("2:240/1.42"));
  EXPECT_LE(header->length(), w->MessageList()->viewport()->width());

  w->SelectArea(Echo());
  QApplication::processEvents();
  for (int column : {M::ColFromAddr, M::ColToAddr}) EXPECT_TRUE(header->isSectionHidden(column)) << column;
}

TEST_F(MainWindowLayoutTest, ARestoredWindowIsClampedToTheScreen) {
  const QRect available = window->screen()->availableGeometry();
  window->resize(available.width() + 400, available.height() + 300);
  window->move(available.right() - 100, available.bottom() - 50);
  window->StoreLayout();
  std::unique_ptr<TMessageListWindow> second = Open();
  EXPECT_TRUE(available.contains(second->frameGeometry())) << available.width() << "x" << available.height();
}

TEST_F(MainWindowLayoutTest, TheFolderPaneFitsCommonTagsAndTellsTheWholeName) {
  auto* tree = static_cast<TFolderTreeView*>(window->FolderTree());
  EXPECT_EQ(tree->textElideMode(), Qt::ElideRight);
  const QModelIndex echo = tree->FolderModel().IndexOfArea(areas.FindByName("ECHO"));
  ASSERT_TRUE(echo.isValid());
  EXPECT_EQ(echo.data(Qt::ToolTipRole).toString(), QStringLiteral("ECHO"));
  // At the smallest window the list beside the reading pane keeps its columns.
  window->Action(TMainCommand::AcRight)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(Header()->isHidden());
}

TEST_F(MainWindowLayoutTest, PropertiesAppearOnceInTheFolderMenu) {
  auto* folderMenu = window->menuBar()->findChild<QMenu*>(QStringLiteral("MnFolder"));
  ASSERT_NE(folderMenu, nullptr);
  int properties = 0;
  for (QAction* action : folderMenu->actions())
    properties += action == window->Action(TMainCommand::AcAreaProperties) ||
                  action == window->Action(TMainCommand::AcFolderProperties);
  EXPECT_EQ(properties, 1);
}

TEST_F(MainWindowLayoutTest, AnEmptyListWithoutAnUplinkSaysHowTheFirstMailComesIn) {
  auto* hint = window->MessageList()->viewport()->findChild<QLabel*>(QStringLiteral("EmptyListHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->isVisible());
  TArea* empty = areas.AddAreaSilently("EMPTY", "EMPTY", AreaType::Echomail, -1);
  window->SelectArea(empty);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("Optionen")));
}

TEST_F(MessageListWindowTest, FilteringSenderOrSubjectFromNowOnAppendsDeletingImportFilters) {
  QWidget settingsWindow;
  int saved = 0;
  window->SetConfigurationHooks({.SettingsWindow = &settingsWindow, .SaveConfiguration = [&saved] { ++saved; }});
  TFilterList filters;
  filters.AddFilter(TFilter{});
  window->SetImportFilters(&filters);
  window->SelectArea(Echo());
  window->GotoMessage(1);  // Bob, "Re: Alpha"
  ASSERT_TRUE(window->Action(TMainCommand::AcFilterSender)->isEnabled());
  window->Action(TMainCommand::AcFilterSender)->trigger();
  window->Action(TMainCommand::AcFilterSubject)->trigger();
  ASSERT_EQ(filters.Count(), 3);
  EXPECT_EQ(saved, 2);
  const TFilter& sender = *filters.Item(1);
  EXPECT_EQ(filters.Name(1), u"LÖSCHEN: Bob in ECHO");
  EXPECT_TRUE(sender.ApplyOrig && sender.WholeOrig && sender.ApplyArea && sender.DoKill);
  EXPECT_EQ(sender.Orig, u"Bob");
  EXPECT_EQ(sender.Area, u"ECHO");
  const TFilter& subject = *filters.Item(2);
  EXPECT_EQ(filters.Name(2), u"LÖSCHEN: Betreff Alpha");
  EXPECT_TRUE(subject.ApplySubj && subject.ApplyArea && subject.DoKill);
  EXPECT_FALSE(subject.ApplyOrig);
  EXPECT_EQ(subject.Subj, u"Alpha");
}
