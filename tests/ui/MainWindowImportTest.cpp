// The main window around an import: "Import" tosses in the background with
// the import window shown, the window refreshes afterwards without losing
// the user's place, and closing waits for a running import.
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "tosser/TossFixture.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/ThreadModel.h"
#include "ui/tosser/ImportWindow.h"

namespace {

using namespace tosstest;

// Makes `count` echo messages numbered first to first + count - 1; a count of 0 gives an empty
// batch.
std::vector<TPackedMsg> EchoBatch(const std::string& tag, int first, int count) {
  std::vector<TPackedMsg> messages;
  for (int i = first; i < first + count; ++i) messages.push_back(Echo(tag, i));
  return messages;
}

bool FolderTreeShows(TMessageListWindow& window, const QString& name) {
  QAbstractItemModel* model = static_cast<QTreeView*>(window.FolderTree())->model();
  // Searches the whole tree by name prefix, starting from the first top-level row; one hit is
  // enough.
  return !model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchStartsWith | Qt::MatchRecursive)
              .isEmpty();
}

// ECHO holds 60 messages tossed before the window opens.
class MainWindowImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    p.AddEcho("ECHO");
    // Every address gets uplink 0.
    p.FindUplink = [](const TFidoAddr&) { return 0; };
    // 60 messages are tossed before the window exists, so the window opens on them.
    p.WritePacket("first.pkt", EchoBatch("ECHO", 1, 60));
    p.Toss();
    window = std::make_unique<TMessageListWindow>(p.Areas, uplinks, textGroups, charsets, registry, settings);
    // A fixed size and a shown window make indexAt(0, 0) hit a real row, so the top row can be
    // compared before and after the import.
    window->resize(1100, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window.reset(); }

  void AllowImport() {
    // Import stays disabled until the window can get a configuration and context; each call hands
    // it the profile's current ones.
    window->SetImportSetup([this] { return std::make_pair(p.Config, p.Context()); });
  }

  TTossProfile p;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  std::unique_ptr<TMessageListWindow> window;
};
}  // namespace

TEST_F(MainWindowImportTest, ImportRefreshesTreeAndListAndKeepsTheUsersPlace) {
  QAction* import = window->Action(TMainCommand::AcImport);
  EXPECT_FALSE(import->isEnabled()) << "nothing to set an import up with";
  AllowImport();
  ASSERT_TRUE(import->isEnabled());
  TImportWindow* importWindow = window->ImportWindow();
  ASSERT_NE(importWindow, nullptr);

  window->SelectArea(p.Areas.FindByName("ECHO"));
  window->GotoMessage(30);
  QTreeView* list = window->MessageList();
  QItemSelection rows;
  for (int index : {29, 30}) {
    QModelIndex row = static_cast<TMessageListModel*>(list->model())->IndexOf(index);
    rows.select(row, row);
  }
  list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The message at the top of the viewport, used to check that the scroll position survives the
  // refresh.
  int topBefore = list->indexAt(QPoint(0, 0)).data(TMessageListModel::IndexRole).toInt();
  QTreeView* threads = window->ThreadTreeView();
  // The parent of a message's row in the thread tree, that is its topic; 10 is expanded and 11 is
  // not, so both states are checked afterwards.
  auto topicOf = [threads](int index) { return static_cast<TThreadModel*>(threads->model())->IndexOf(index).parent(); };
  threads->expand(topicOf(10));
  ASSERT_FALSE(threads->isExpanded(topicOf(11)));

  // Five new messages for ECHO (60 + 5 = 65), plus one for an area not yet known, which the toss
  // must create.
  p.WritePacket("second.pkt", EchoBatch("ECHO", 100, 5));
  p.WritePacket("third.pkt", {Echo("NEW.AREA", 200)});
  import->trigger();
  EXPECT_TRUE(importWindow->isVisible());
  EXPECT_TRUE(importWindow->Running());
  import->trigger();  // a second start while one runs does nothing
  // Waits up to 30 seconds for the background toss to end.
  QTRY_VERIFY_WITH_TIMEOUT(!importWindow->Running(), 30000);
  QTRY_COMPARE(window->View().Count(), 65);

  EXPECT_TRUE(FolderTreeShows(*window, QStringLiteral("NEW.AREA")));
  EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("65 Nachrichten")));
  EXPECT_EQ(window->CurrentIndex(), 30);
  EXPECT_TRUE(window->ReadingView()->isVisible());
  std::vector<int> selected;
  for (const QModelIndex& row : list->selectionModel()->selectedRows())
    selected.push_back(row.data(TMessageListModel::IndexRole).toInt());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int>{29, 30}));
  EXPECT_EQ(list->currentIndex().data(TMessageListModel::IndexRole).toInt(), 30);
  // The same message is still at the top, so the list did not scroll.
  EXPECT_EQ(list->indexAt(QPoint(0, 0)).data(TMessageListModel::IndexRole).toInt(), topBefore);
  EXPECT_TRUE(threads->isExpanded(topicOf(10)));
  EXPECT_FALSE(threads->isExpanded(topicOf(11)));
  EXPECT_EQ(p.CountIn("NEW.AREA"), 1u);
  // The message in the new area was also recorded for duplicate checking.
  EXPECT_TRUE(p.Dupes->IsKnown(TDupeChecker::DupeKey(*p.Messages("NEW.AREA")[0])));
}

TEST_F(MainWindowImportTest, ClosingWaitsForTheImportToEnd) {
  AllowImport();
  // 20 packets of 10 messages each: with the 60 from SetUp, ECHO must end with 260.
  for (int k = 0; k < 20; ++k) p.WritePacket("p" + std::to_string(k) + ".pkt", EchoBatch("ECHO", 1000 + 10 * k, 10));
  window->Action(TMainCommand::AcImport)->trigger();
  ASSERT_TRUE(window->ImportWindow()->Running());
  // Closing is refused while the import runs, and the title shows that the window is waiting.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Warte auf Ende")));
  window->Action(TMainCommand::AcImport)->trigger();  // no new import while closing
  // The window closes by itself once the import has ended.
  QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 30000);
  EXPECT_FALSE(window->ImportWindow()->Running());
  EXPECT_EQ(p.CountIn("ECHO"), 260u);
  // Every tossed packet is gone from the inbound directory.
  for (int k = 0; k < 20; ++k) EXPECT_FALSE(fs::exists(p.Inbound / ("p" + std::to_string(k) + ".pkt")));
}
