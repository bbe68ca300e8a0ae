// The area manager window over a real manager, uplink list and message
// base: double clicks move areas between the two views and mark the
// changes, reverting undoes them, sending stores the AreaFix netmail and
// creates the areas, lists merged while the window is open show at once,
// the search asks at the end of the list, and no robot password is shown.
#include <gtest/gtest.h>

#include <QAction>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "TempDir.h"
#include "areamgr/AreaManager.h"
#include "areamgr/LinkList.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "ui/QtApp.h"
#include "ui/areamgr/AreaManagerWindow.h"

namespace {

// Answers the next message box with `button` and keeps its text.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text) {
  QTimer::singleShot(0, [button, text] {
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (text) *text = box->text();
    box->button(button)->click();
  });
}

QStringList Names(QTreeWidget* view) {
  QStringList names;
  for (int i = 0; i < view->topLevelItemCount(); ++i) names << view->topLevelItem(i)->text(0);
  return names;
}

class AreaManagerWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    auto hub = std::make_unique<TNetLink>();
    hub->Name = u"Hub";
    hub->UplinkAddress = {2, 5020, 1042, 0};
    hub->SysopAddress = {2, 5020, 1042, 7};
    hub->AreaFix = "afpw-secret";
    links.AddLink(std::move(hub));
    areas.SetDirectory(dir.Path());
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    manager.LoadLists(dir.Path());
    manager.Merge(0, {{"RU.FIDO", u"Russian talk"}, {"SU.GENERAL", u"General"}, {"TEST.ONE", u"first"}});
    window = std::make_unique<TAreaManagerWindow>(manager, links, areas,
                                                  TAreaManagerHooks{.CanChangeAreas = [] { return true; },
                                                                    .AreasCreated = [this] { ++created; },
                                                                    .NetmailStored = {}});
    window->resize(800, 600);
    window->show();
  }

  void DoubleClick(QTreeWidget* view, const QString& name) {
    const QList<QTreeWidgetItem*> found = view->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    const QPoint at = view->visualItemRect(found[0]).center();
    // The view takes a double click only on the item the press before it hit.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  TTempDir dir;
  TLinkList links;
  TAreaList areas;
  TAreaManager manager{TAreaKind::Echo, links};
  std::unique_ptr<TAreaManagerWindow> window;
  int created = 0;
};

TEST_F(AreaManagerWindowTest, MovingMarksChangesAndRevertingUndoesThem) {
  EXPECT_EQ(Names(window->UnlinkedView()), (QStringList{"RU.FIDO", "SU.GENERAL", "TEST.ONE"}));
  EXPECT_TRUE(Names(window->LinkedView()).isEmpty());
  EXPECT_FALSE(window->windowTitle().contains("ungespeichert"));
  DoubleClick(window->UnlinkedView(), "SU.GENERAL");
  EXPECT_EQ(Names(window->LinkedView()), (QStringList{"SU.GENERAL"}));
  EXPECT_TRUE(window->windowTitle().contains("ungespeichert"));
  window->Revert();
  EXPECT_TRUE(Names(window->LinkedView()).isEmpty());
  EXPECT_FALSE(manager.HasPendingChanges());
}

TEST_F(AreaManagerWindowTest, LinkAndUnlinkMoveEverySelectedAreaAndOnlyWithASelection) {
  auto* link = window->findChild<QAction*>(QStringLiteral("AcLink"));
  auto* unlink = window->findChild<QAction*>(QStringLiteral("AcUnlink"));
  EXPECT_FALSE(link->isEnabled());
  EXPECT_FALSE(unlink->isEnabled());
  // Each list offers its move in its context menu.
  EXPECT_TRUE(window->UnlinkedView()->actions().contains(link));
  EXPECT_TRUE(window->LinkedView()->actions().contains(unlink));
  for (const QString& name : {QStringLiteral("RU.FIDO"), QStringLiteral("TEST.ONE")})
    window->UnlinkedView()->findItems(name, Qt::MatchExactly)[0]->setSelected(true);
  ASSERT_TRUE(link->isEnabled());
  link->trigger();
  EXPECT_EQ(Names(window->LinkedView()), (QStringList{"RU.FIDO", "TEST.ONE"}));
  EXPECT_FALSE(link->isEnabled()) << "the selection went with the areas";
  window->LinkedView()->findItems(QStringLiteral("TEST.ONE"), Qt::MatchExactly)[0]->setSelected(true);
  unlink->trigger();
  EXPECT_EQ(Names(window->LinkedView()), (QStringList{"RU.FIDO"}));
  EXPECT_TRUE(manager.HasPendingChanges());
  EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("LblSendHint"))->text().contains(QStringLiteral("AreaFix")));
}

TEST_F(AreaManagerWindowTest, SendingStoresTheNetmailCreatesTheAreaAndShowsNoPassword) {
  DoubleClick(window->UnlinkedView(), "TEST.ONE");
  QString text;
  AnswerNextBox(QMessageBox::Ok, &text);
  window->SendChanges();
  EXPECT_TRUE(text.startsWith("Beim nächsten Poll")) << text.toStdString();
  EXPECT_FALSE(manager.HasPendingChanges());
  EXPECT_EQ(created, 1);
  ASSERT_NE(areas.FindByName("TEST.ONE"), nullptr);
  TArea& netmail = *areas.FindByName("NETMAIL");
  {
    TOpenArea open(netmail);
    EXPECT_EQ(netmail.Count(), 1);
  }
  EXPECT_FALSE(window->windowTitle().contains("ungespeichert"));
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      EXPECT_FALSE(label->text().contains("afpw"));
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_FALSE(tree->topLevelItem(i)->text(c).contains("afpw"));
    }
  }
  // Nothing more to send.
  AnswerNextBox(QMessageBox::Ok, &text);
  window->SendChanges();
  EXPECT_EQ(text, "Keine Veränderungen!");
}

TEST_F(AreaManagerWindowTest, BusyNetmailKeepsTheOrdersPending) {
  DoubleClick(window->UnlinkedView(), "TEST.ONE");
  TAreaLockGuard lock(*areas.FindByName("NETMAIL"), true);
  QString text;
  AnswerNextBox(QMessageBox::Ok, &text);
  window->SendChanges();
  EXPECT_EQ(text, "Die Area NETMAIL ist in Benutzung!");
  EXPECT_TRUE(manager.HasPendingChanges());
  EXPECT_EQ(areas.FindByName("TEST.ONE"), nullptr);
}

TEST_F(AreaManagerWindowTest, MergedListsShowAtOnceAndKeepTheSelection) {
  DoubleClick(window->UnlinkedView(), "RU.FIDO");
  manager.Merge(0, {{"NEW.ECHO", u"new"}, {"RU.FIDO", u"Russian FidoNet"}});
  EXPECT_EQ(Names(window->UnlinkedView()), (QStringList{"NEW.ECHO", "SU.GENERAL", "TEST.ONE"}));
  EXPECT_EQ(Names(window->LinkedView()), (QStringList{"RU.FIDO"}));
  EXPECT_EQ(window->LinkedView()->topLevelItem(0)->text(2), "Russian FidoNet");
}

TEST_F(AreaManagerWindowTest, SearchAsksAtTheEndAndNoKeepsTheSelection) {
  window->FindNext("test");
  ASSERT_NE(window->UnlinkedView()->currentItem(), nullptr);
  EXPECT_EQ(window->UnlinkedView()->currentItem()->text(0), "TEST.ONE");
  QString text;
  AnswerNextBox(QMessageBox::No, &text);
  window->FindNext("test");
  EXPECT_TRUE(text.startsWith("Listenende erreicht"));
  EXPECT_EQ(window->UnlinkedView()->currentItem()->text(0), "TEST.ONE");
  AnswerNextBox(QMessageBox::Yes, &text);
  window->FindNext("general");
  EXPECT_EQ(window->UnlinkedView()->currentItem()->text(0), "SU.GENERAL");
}

}  // namespace
