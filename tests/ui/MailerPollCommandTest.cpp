// "Pollen ..." in the main window: the scan runs first and the poll of the
// first mailbox starts when it has ended, so the mail just written reaches
// the uplink (our own answering side on 127.0.0.1) in the same poll; the
// command stays off without a mailbox; the poll menus list the mailboxes.
// A double click on a node of the outbound view polls that node's mailbox;
// a node nothing knows is told, and a poll during a session is refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <thread>

#include "ExportProfile.h"
#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "comm/TcpListener.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/text/CharsetRegistry.h"
#include "msgbase/text/TextGroupList.h"
#include "tosser/PktReader.h"
#include "mailer/MailerSites.h"
#include "ui/main/MessageListWindow.h"
#include "FileText.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/main/OutboundView.h"
#include "ui/tosser/ExportWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace exporttest;

namespace {

// A profile with our answering side as its hub on 127.0.0.1 (it takes
// one call) and the main window over it, set to poll as the point.
struct TPollBench {
  TPollBench() {
    hub.SystemName = "Loop Hub";
    listener.Listen("127.0.0.1", 0);
    answer = AnswerOnce(listener, hub, answered);
    settings.Outbound = p.Outbound.string();
    settings.Zone = 2;
    window = std::make_unique<TMessageListWindow>(p.Areas, uplinks, textGroups, charsets, registry, settings);
    window->SetExportSetup([this] { return std::make_pair(p.ExportConfig, p.ExportContext()); });
    setup.Setup.SystemName = "Point";
    setup.Setup.Inbound = p.Dir.Path() / "inbound";
    setup.Setup.Outbound = p.Outbound;
    setup.Setup.Uplinks = {{u"Loop Hub", u"Hub Sysop", Uplink, Own, "fidonet", "secret", true, ""}};
    window->SetPollSetup([this] { return setup; });
  }
  // The hub's mailbox with `name`.
  TPollTarget HubBox(const std::string& name = "Loop Hub") const {
    return {name, Uplink, {}, "INA:127.0.0.1,IBN:" + std::to_string(listener.Port()), {}};
  }

  QApplication& app = TestApp();
  TExportProfile p;
  TMailerSetup hub = SiteSetup(p.Dir.Path() / "hub", Own, Uplink);
  TQLTcpListener listener;
  TPollOutcome answered;
  std::jthread answer;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TMessageListWindow::TPollSetup setup;
  std::unique_ptr<TMessageListWindow> window;
};

// With and without mail waiting to be sent.
class MailerPollCommand : public ::testing::TestWithParam<bool> {};

TEST_P(MailerPollCommand, ScansFirstThenPollsTheFirstMailbox) {
  const bool written = GetParam();
  TPollBench b;
  ASSERT_GT(b.listener.Port(), 0);
  if (written) b.p.WriteUnsent("NETMAIL", "written just now");
  TMessageListWindow& window = *b.window;
  QAction* poll = window.Action(TMainCommand::AcPoll);
  EXPECT_FALSE(poll->isEnabled()) << "no mailbox";
  b.setup.Mailboxes = {b.HubBox()};
  window.SetPollSetup([&] { return b.setup; });
  ASSERT_TRUE(poll->isEnabled());

  bool finished = false;
  QObject::connect(window.MailerWindow(), &TMailerWindow::SessionFinished, [&] { finished = true; });
  poll->trigger();
  EXPECT_TRUE(window.ExportWindow()->Running());
  EXPECT_FALSE(window.MailerWindow()->Running()) << "the poll waits for the scan";
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_EQ(window.MailerWindow()->LastOutcome().End, TPollEnd::Completed);
  EXPECT_FALSE(window.ExportWindow()->isVisible());
  std::vector<std::string> subjects;
  for (const auto& entry : fs::directory_iterator(b.hub.Inbound)) {
    TMailPacket packet(entry.path());
    while (packet.NextMessage()) subjects.push_back(packet.GetMessageHeader().Subject.Str());
  }
  EXPECT_EQ(subjects, written ? std::vector<std::string>{"written just now"} : std::vector<std::string>{});
  // The scan before the poll reports only when it packed mail.
  int reports = 0;
  if (TArea* report = b.p.Areas.FindByName("REPORT")) {
    TOpenArea open(*report);
    reports = open ? report->Count() : 0;
  }
  EXPECT_EQ(reports > 0, written);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMail, MailerPollCommand, ::testing::Bool());

// Answers the next message box with OK and keeps its text.
void AnswerNextBox(QString* text) {
  QTimer::singleShot(0, [text] {
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    *text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
}

// Double-clicks the outbound view's node row for `address`.
bool DoubleClickNode(TOutboundView& view, const TFidoAddr& address) {
  const QList<QTreeWidgetItem*> rows =
      view.findItems(QString::fromStdString(AddrToStr(address)), Qt::MatchExactly, TOutboundView::ColName);
  if (rows.size() != 1) {
    QStringList shown;
    for (int i = 0; i < view.topLevelItemCount(); ++i) shown << view.topLevelItem(i)->text(TOutboundView::ColName);
    ADD_FAILURE() << "the nodes shown: " << shown.join(u',').toStdString();
    return false;
  }
  view.scrollToItem(rows[0]);
  const QRect rect = view.visualItemRect(rows[0]);
  if (!view.isVisible() || !view.viewport()->rect().contains(rect.center())) {
    ADD_FAILURE() << "the row is not shown: visible " << view.isVisible() << ", viewport " << view.viewport()->width()
                  << "x" << view.viewport()->height() << ", row at " << rect.x() << "," << rect.y();
    return false;
  }
  // The view takes a double click only on the item the press before it hit.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rect.center());
  return true;
}

TEST(MailerPollNode, ADoubleClickOnAnOutboundNodePollsItsMailbox) {
  TPollBench b;
  fs::create_directories(b.p.Outbound);
  constexpr TFidoAddr Stranger{2, 5020, 777, 0};
  // Files waiting for the hub (2:5020/1042) and for a stranger (2:5020/777).
  for (const char* node : {"139c0412", "139c0309"}) {
    const fs::path file = b.p.Dir.Path() / (std::string(node) + ".txt");
    WriteFileText(file, "waiting");
    WriteFileText(b.p.Outbound / (std::string(node) + ".flo"), file.string() + "\n");
  }
  b.setup.Mailboxes = {{"Other Box", {2, 5020, 1, 0}, {}, "INA:127.0.0.1,IBN:1", {}}, b.HubBox()};
  b.setup.NodelistIndex = (b.p.Dir.Path() / "no-nodelist").string();
  TMessageListWindow& window = *b.window;
  window.show();
  window.RefreshOutboundView();
  auto* view = window.findChild<TOutboundView*>(QStringLiteral("OutboundView"));
  ASSERT_NE(view, nullptr);
  for (QTabWidget* tabs : window.findChildren<QTabWidget*>())
    if (tabs->indexOf(view) >= 0) tabs->setCurrentWidget(view);

  std::vector<TFidoAddr> asked;
  QObject::connect(view, &TOutboundView::PollRequested, [&](TFidoAddr node) { asked.push_back(node); });
  QString told;
  AnswerNextBox(&told);
  ASSERT_TRUE(DoubleClickNode(*view, Stranger));
  ASSERT_EQ(asked.size(), 1u) << "the double click asks to poll the row's node";
  EXPECT_TRUE(AddrEqual(asked[0], Stranger));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
  EXPECT_TRUE(told.contains(QStringLiteral("2:5020/777"))) << told.toStdString();
  EXPECT_FALSE(window.ExportWindow()->Running()) << "nothing starts for an unknown node";

  bool finished = false;
  QObject::connect(window.MailerWindow(), &TMailerWindow::SessionFinished, [&] { finished = true; });
  ASSERT_TRUE(DoubleClickNode(*view, Uplink));
  EXPECT_TRUE(window.ExportWindow()->Running()) << "the scan comes first";
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.MailerWindow()->Running() || finished; }, 30000));
  // A second poll while the session runs is refused with a word.
  if (window.MailerWindow()->Running()) {
    told.clear();
    AnswerNextBox(&told);
    window.PollMailbox(0);
    EXPECT_EQ(told, QStringLiteral("Mailer ist in Benutzung!"));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
  EXPECT_EQ(window.MailerWindow()->LastTarget().SystemName, "Loop Hub") << "the node's own mailbox, not the first";
  EXPECT_EQ(window.MailerWindow()->LastOutcome().End, TPollEnd::Completed);
  QAction* pollNode = window.Action(TMainCommand::AcPollNode);
  EXPECT_FALSE(pollNode->isEnabled()) << "no nodelist to choose from";
}

TEST(MailerPollMenus, ThePollMenusListTheMailboxesAsTheyOpen) {
  TestApp();
  TExportProfile p;
  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  TMessageListWindow window(p.Areas, uplinks, textGroups, charsets, registry, settings);
  TMessageListWindow::TPollSetup setup;
  window.SetPollSetup([&] { return setup; });
  const QList<QMenu*> menus = window.findChildren<QMenu*>(QStringLiteral("MnPoll"));
  ASSERT_EQ(menus.size(), 2) << "in the Fidonet menu and at the toolbar button";
  setup.Mailboxes = {{"Boss & Co", Uplink, {}, "", {}}, {"Other", {2, 5020, 1, 0}, {}, "", {}}};
  for (QMenu* menu : menus) {
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Boss && Co"));
    EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Other"));
  }
  setup.Mailboxes.pop_back();
  emit menus[0]->aboutToShow();
  EXPECT_EQ(menus[0]->actions().size(), 1) << "filled anew each time";
}

}  // namespace
