// "Pollen ..." in the main window: the scan runs first and the poll of the
// first mailbox starts when it has ended, so the mail just written reaches
// the uplink (our own answering side on 127.0.0.1) in the same poll; the
// command stays off without a mailbox; the poll menus list the mailboxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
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
#include "ui/mailer/MailerWindow.h"
#include "ui/tosser/ExportWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace exporttest;

namespace {

// With and without mail waiting to be sent.
class MailerPollCommand : public ::testing::TestWithParam<bool> {};

TEST_P(MailerPollCommand, ScansFirstThenPollsTheFirstMailbox) {
  const bool written = GetParam();
  TestApp();
  TExportProfile p;
  if (written) p.WriteUnsent("NETMAIL", "written just now");
  const fs::path hubDir = p.Dir.Path() / "hub";
  for (const char* d : {"in", "out"}) fs::create_directories(hubDir / d);
  TMailerSetup hub;
  hub.SystemName = "Loop Hub";
  hub.Inbound = hubDir / "in";
  hub.Outbound = hubDir / "out";
  hub.Uplinks = {{u"Point", u"Test Point", Own, Uplink, "fidonet", "secret", true, ""}};
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub, answered);

  TLinkList uplinks;
  TVPTexts textGroups;
  TCharsetRegistry charsets;
  TWinRegistry registry;
  TSettings settings;
  settings.Outbound = p.Outbound.string();
  TMessageListWindow window(p.Areas, uplinks, textGroups, charsets, registry, settings);
  window.SetExportSetup([&] { return std::make_pair(p.ExportConfig, p.ExportContext()); });
  QAction* poll = window.Action(TMainCommand::AcPoll);
  TMessageListWindow::TPollSetup setup;
  setup.Setup.SystemName = "Point";
  setup.Setup.Inbound = p.Dir.Path() / "inbound";
  setup.Setup.Outbound = p.Outbound;
  setup.Setup.Uplinks = {{u"Loop Hub", u"Hub Sysop", Uplink, Own, "fidonet", "secret", true, ""}};
  window.SetPollSetup([&] { return setup; });
  EXPECT_FALSE(poll->isEnabled()) << "no mailbox";
  setup.Mailboxes = {{"Loop Hub", Uplink, {}, "INA:127.0.0.1,IBN:" + std::to_string(listener.Port()), {}}};
  window.SetPollSetup([&] { return setup; });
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
  for (const auto& entry : fs::directory_iterator(hub.Inbound)) {
    TMailPacket packet(entry.path());
    while (packet.NextMessage()) subjects.push_back(packet.GetMessageHeader().Subject.Str());
  }
  EXPECT_EQ(subjects, written ? std::vector<std::string>{"written just now"} : std::vector<std::string>{});
  // The scan before the poll reports only when it packed mail.
  int reports = 0;
  if (TArea* report = p.Areas.FindByName("REPORT")) {
    TOpenArea open(*report);
    reports = open ? report->Count() : 0;
  }
  EXPECT_EQ(reports > 0, written);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMail, MailerPollCommand, ::testing::Bool());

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
