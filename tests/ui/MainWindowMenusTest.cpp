// The main window's context menus on the message list, the thread view and
// the reading pane, used with the mouse and the keyboard; the kludges of the
// reading pane and their View toggle; the room the panes get; secondary
// windows opening centred on the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "ui/common/WindowPlacement.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/CopyMails.h"

namespace {
using C = TMainCommand;

class TQuietNotifier : public TUserNotifier {
public:
  void ShowError(const std::u16string& text) override { Errors << QString::fromStdU16String(text); }
  void ShowInfo(const std::u16string&) override {}
  bool AskYesNo(const std::u16string&) override { return true; }
  QStringList Errors;
};

// ECHO with three read messages, the first carrying the kludges an echomail
// message brings, and OTHER with one; the window shown and active.
class MainWindowMenusTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    areas.SetDirectory(dir.Path());
    TArea* echo = areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1);
    TArea* other = areas.AddAreaSilently("OTHER", "OTHER", AreaType::Echomail, -1);
    const std::string kludged =
        "AREA:ECHO\r\x01MSGID: 2:240/1 12345678\r\x01" "CHRS: LATIN-1 2\rHello reader\r"
        "--- Harbinet\r * Origin: Demo (2:240/1)\rSEEN-BY: 240/1 2\r\x01PATH: 240/1\r";
    for (TArea* area : {echo, other}) {
      area->Open();
      for (int i = 0; i < (area == echo ? 3 : 1); ++i)
        area->AddMessage(std::make_unique<TMail>(StoredBytes(i == 0 ? kludged : "Plain text\r"), TMailHeader{}));
      ASSERT_TRUE(area->Flush(false));
      area->Close();
    }
    window = Open();
    window->SetNotifier(&notifier);
    window->resize(1024, 640);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->SelectArea(echo);
    window->GotoMessage(0);
    QApplication::processEvents();
  }
  void TearDown() override { window.reset(); }

  std::unique_ptr<TMessageListWindow> Open() {
    return std::make_unique<TMessageListWindow>(areas, uplinks, textGroups, charsets, registry, settings);
  }
  QTextBrowser* Reading() { return static_cast<QTextBrowser*>(window->ReadingView()); }

  // A right click at `at` of `view`'s viewport (its middle when not given): the menu that opened.
  QMenu* RightClick(QAbstractScrollArea* view, QPoint at = {}) {
    QWidget* viewport = view->viewport();
    if (at.isNull()) at = viewport->rect().center();
    // The press selects what is under the mouse; the window system then asks for the menu.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr);
    return menu && menu->objectName() == QStringLiteral("MnContext") ? menu : nullptr;
  }
  QPoint RowOf(int index) {
    QTreeView* list = window->MessageList();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QModelIndex at = list->model()->index(row, 0);
      if (at.data(TMessageListModel::IndexRole).toInt() == index) return list->visualRect(at).center();
    }
    return {};
  }
  // Moves through `menu` with the arrow keys to `target` and presses Enter.
  static void Choose(QMenu* menu, QAction* target) {
    for (int step = 0; step < menu->actions().size() && menu->activeAction() != target; ++step)
      QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), target) << target->text().toStdString();
    QTest::keyClick(menu, Qt::Key_Return);
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TQuietNotifier notifier;
  std::unique_ptr<TMessageListWindow> window;
};
}  // namespace

TEST_F(MainWindowMenusTest, EachPaneOffersItsCommandsWithTheirKeys) {
  struct TCase {
    const char* pane;
    std::function<QAbstractScrollArea*()> view;
    std::vector<C> offered, notOffered;
  };
  const TCase cases[] = {
      {"list", [this] { return window->MessageList(); },
       {C::AcReply, C::AcForward, C::AcMarkRead, C::AcMarkUnread, C::AcDelete, C::AcUseAsAreaList, C::AcPrint,
        C::AcSelectAll},
       {C::AcExpandDown, C::AcCopy}},
      {"threads",
       [this] {
         window->Action(C::MnShowTree)->trigger();
         return window->ThreadTreeView();
       },
       {C::AcReply, C::AcDelete, C::AcUseAsAreaList, C::AcExpandDown}, {C::AcCopy}},
      {"reading", [this] { return Reading(); },
       {C::AcCopy, C::AcSelectAll, C::AcReply, C::AcMarkUnread, C::AcToggleKludges, C::AcUseAsAreaList},
       // Del toggles Marked there: its "Löschen" is another entry, without the key.
       {C::AcDelete, C::AcExpandDown}},
  };
  for (const TCase& c : cases) {
    QMenu* menu = RightClick(c.view());
    ASSERT_NE(menu, nullptr) << c.pane;
    const QList<QAction*> entries = menu->actions();
    for (C command : c.offered) {
      QAction* action = window->Action(command);
      EXPECT_TRUE(entries.contains(action)) << c.pane << " " << action->objectName().toStdString();
      EXPECT_TRUE(action->isShortcutVisibleInContextMenu());
    }
    for (C command : c.notOffered) EXPECT_FALSE(entries.contains(window->Action(command))) << c.pane;
    // The key stands beside the command, its state as in the menu bar.
    EXPECT_EQ(window->Action(C::AcReply)->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(window->Action(C::AcReply)->isEnabled()) << c.pane;
    if (QString(c.pane) == QLatin1String("reading")) {
      auto deleting = std::find_if(entries.begin(), entries.end(), [this](QAction* a) {
        return a->text() == window->Action(C::AcDelete)->text();
      });
      ASSERT_NE(deleting, entries.end());
      EXPECT_TRUE((*deleting)->shortcut().isEmpty());
    }
    menu->close();
  }
}

TEST_F(MainWindowMenusTest, ARightClickOnARowActsOnThatRowThroughTheKeyboard) {
  ASSERT_FALSE(window->View().Entry(2).Has(MailStatus::Unread));
  QMenu* menu = RightClick(window->MessageList(), RowOf(2));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(window->CurrentIndex(), 2) << "the row under the mouse is the one the commands take";
  Choose(menu, window->Action(C::AcMarkUnread));
  EXPECT_TRUE(window->View().Entry(2).Has(MailStatus::Unread));
  EXPECT_FALSE(window->View().Entry(0).Has(MailStatus::Unread));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowMenusTest, CopyToListsTheOtherAreasAndCopiesTheSelection) {
  QMenu* menu = RightClick(window->MessageList(), RowOf(1));
  ASSERT_NE(menu, nullptr);
  auto* copyTo = window->findChild<QMenu*>(QStringLiteral("MnCopyTo"));
  ASSERT_NE(copyTo, nullptr);
  ASSERT_TRUE(menu->actions().contains(copyTo->menuAction()));
  // Opened with the keys, it follows the folder tree, without the area shown.
  for (int step = 0; step < menu->actions().size() && menu->activeAction() != copyTo->menuAction(); ++step)
    QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Right);
  ASSERT_TRUE(copyTo->isVisible());
  std::vector<QAction*> areaEntries;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu()) walk(a->menu());
      else areaEntries.push_back(a);
    }
  };
  walk(copyTo);
  ASSERT_EQ(areaEntries.size(), 1u);
  EXPECT_EQ(areaEntries[0]->text(), QStringLiteral("OTHER"));
  menu->close();

  // The transfer dialog asks first; the test answers "Ok".
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* copy = qobject_cast<TCopyMails*>(w); copy && copy->isVisible())
        copy->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
  });
  answer.start(20);
  areaEntries[0]->trigger();
  answer.stop();
  TArea* other = areas.FindByName("OTHER");
  other->Open();
  EXPECT_EQ(other->Count(), 2);
  other->Close();
  EXPECT_EQ(window->View().List().Count(), 3) << "a copy leaves the message here";
}

TEST_F(MainWindowMenusTest, KludgesStayHiddenUntilTheViewToggleShowsThemAndTheChoiceIsKept) {
  const auto shown = [this] { return Reading()->toPlainText(); };
  for (const char* kludge : {"AREA:", "MSGID", "CHRS", "SEEN-BY", "PATH"})
    EXPECT_FALSE(shown().contains(QLatin1String(kludge))) << kludge;
  EXPECT_TRUE(shown().contains(QStringLiteral("Hello reader")));
  EXPECT_TRUE(shown().contains(QStringLiteral(" * Origin: Demo")));

  // Ctrl+K in the window shows them ...
  QTest::keyClick(window->MessageList(), Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(window->Action(C::AcToggleKludges)->isChecked());
  for (const char* kludge : {"AREA:ECHO", "@MSGID", "@CHRS", "SEEN-BY", "@PATH"})
    EXPECT_TRUE(shown().contains(QLatin1String(kludge))) << kludge;
  // ... and the next start keeps the choice.
  window->StoreLayout();
  EXPECT_TRUE(Open()->Action(C::AcToggleKludges)->isChecked());

  // The reading pane's menu hides them again.
  QMenu* menu = RightClick(Reading());
  ASSERT_NE(menu, nullptr);
  Choose(menu, window->Action(C::AcToggleKludges));
  EXPECT_FALSE(shown().contains(QStringLiteral("MSGID")));
  window->StoreLayout();
  EXPECT_FALSE(Open()->Action(C::AcToggleKludges)->isChecked());
}

TEST_F(MainWindowMenusTest, ListAndReaderShareTheRoomAndTheFolderPaneShrinks) {
  auto* content = window->findChild<QSplitter*>(QStringLiteral("ContentSplitter"));
  auto* main = window->findChild<QSplitter*>(QStringLiteral("MainSplitter"));
  ASSERT_TRUE(content && main);
  for (C placement : {C::AcBottom, C::AcRight}) {
    window->Action(placement)->trigger();
    QApplication::processEvents();
    const QList<int> sizes = content->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(sizes[0], sizes[1], (sizes[0] + sizes[1]) / 10) << window->Action(placement)->objectName().toStdString();
  }
  // Dragged to the left, the folder pane keeps a few letters and stays in view.
  const int total = main->width();
  main->setSizes({1, total - 1});
  QApplication::processEvents();
  const int chars = window->fontMetrics().averageCharWidth();
  EXPECT_GT(main->sizes()[0], 0);
  EXPECT_LE(main->sizes()[0], 8 * chars);
}

TEST_F(MainWindowMenusTest, ARestoredWindowLeavesRoomForItsTitleBar) {
  const QRect available = window->screen()->availableGeometry();
  window->setGeometry(available.adjusted(0, 0, 0, 200));
  window->StoreLayout();
  std::unique_ptr<TMessageListWindow> second = Open();
  const int titleBar = second->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  EXPECT_LE(second->geometry().height() + titleBar, available.height());
  EXPECT_TRUE(available.contains(second->frameGeometry()));
}

TEST(WindowPlacementTest, CentresOverTheOwnerWithinTheScreen) {
  const QRect screen(0, 0, 1024, 640);
  struct TCase {
    QSize size;
    QRect over;
    QPoint expected;
  };
  const TCase cases[] = {
      {{200, 100}, {100, 100, 600, 400}, {300, 250}},    // over the middle of the owner
      {{400, 300}, {800, 400, 200, 200}, {624, 340}},    // an owner near the corner: inside the screen
      {{1200, 800}, {100, 100, 600, 400}, {0, 0}},       // larger than the screen: its top left in view
      {{300, 200}, {-500, -400, 400, 300}, {0, 0}},      // an owner partly off the screen
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CentredOver(c.size, c.over, screen).topLeft(), c.expected) << c.over.x() << "," << c.over.y();
}

TEST_F(MainWindowMenusTest, ASecondaryWindowOpensCentredOnTheMainWindowAndKeepsAPlaceTheUserChose) {
  const QRect available = window->screen()->availableGeometry();
  window->setGeometry(QRect(available.topLeft() + QPoint(40, 30), QSize(800, 560)));
  QApplication::processEvents();
  // The add-area assistant, one of the windows the main window opens.
  window->Action(C::AcNewFolder)->trigger();
  auto* assistant = window->findChild<QWidget*>(QStringLiteral("AddAreaAssistant"));
  ASSERT_NE(assistant, nullptr);
  ASSERT_TRUE(assistant->isVisible());
  EXPECT_LE((assistant->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 40);
  EXPECT_TRUE(available.contains(assistant->frameGeometry()));

  assistant->hide();
  assistant->move(available.topLeft() + QPoint(5, 5));
  assistant->show();
  EXPECT_EQ(assistant->pos(), available.topLeft() + QPoint(5, 5)) << "a place chosen since stays";
  assistant->hide();
}
