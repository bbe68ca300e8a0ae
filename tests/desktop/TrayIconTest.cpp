// The tray icon over the desktop program's windows on a point profile: its
// tool tip counts the unread mail, its menu follows the program's state
// and the close-to-tray choice, only the window frame's close hides the
// window, and a toss with mail to the user and a failed poll notify.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include "TempDir.h"
#include "app/PointProfile.h"
#include "app/SettingsModel.h"
#include "app/TossSetup.h"
#include "app/desktop/DesktopWindows.h"
#include "app/desktop/TrayIcon.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"
#include "tosser/PacketFixture.h"
#include "ui/QtApp.h"
#include "ui/tosser/ImportWindow.h"

namespace fs = std::filesystem;

namespace {
// TTrayIcon asks one of these functions whether a system tray exists; WithoutTray makes an icon
// that behaves as if none did.
bool WithTray() { return true; }
bool WithoutTray() { return false; }

// The close a window manager sends when the user closes the window's frame.
struct TFrameClose : QCloseEvent {
  // A QCloseEvent built in code is not spontaneous; marking it spontaneous makes it look like one
  // from the window system, which is how the tray's filter tells a frame close from the program's
  // own close.
  TFrameClose() { QSpontaneKeyEvent::setSpontaneous(this); }
};

// Members are initialised in declaration order, and each one uses an earlier one: home_ needs
// dir_, model_ is loading_ after LoadSettings, windows_ needs model_, and tray_ needs window_.
// Reordering them would hand out an unconstructed member; destruction runs in reverse, so the icon
// goes before the windows.
class TrayIcon : public ::testing::Test {
protected:
  // The members in the order the program makes them: the profile, the
  // loaded model, the windows, the icon.
  static TSettingsModel& Loaded(TSettingsModel& model) {
    model.LoadSettings();
    return model;
  }
  static const fs::path& PointProfile(const fs::path& home) {
    CreatePointProfile(home);
    return home;
  }

  QApplication& app_ = TestApp();
  TTempDir dir_;
  const fs::path& home_ = PointProfile(dir_.Path());
  TSettingsModel loading_{TProfile::Locate(home_, home_ / "install")};
  TSettingsModel& model_ = Loaded(loading_);
  TDesktopWindows windows_{model_};
  TMessageListWindow& window_ = windows_.Window();
  TTrayIcon tray_{window_, model_.Areas(), model_.Settings(), &WithTray};
};

// ASSERT inside this void helper returns only from the helper, so a failed flush is reported but
// the test goes on.
void AddMail(TArea& area, uint16_t status) {
  auto mail = std::make_unique<TMail>(StoredBytes("hi\r"), TMailHeader{});
  mail->Header.Status = status;
  area.AddMessage(std::move(mail));
  ASSERT_TRUE(area.Flush(false));
}

TEST_F(TrayIcon, ToolTipCountsUnreadMailAndMailToTheUser) {
  EXPECT_EQ(tray_.ToolTip(), "Harbinet: keine ungelesenen Nachrichten");
  TArea& netmail = *model_.Areas().FindByName("NETMAIL");
  TArea& echo = *model_.Areas().FindByName("RU.FIDO");
  AddMail(netmail, MailStatus::Unread | MailStatus::ToUser);
  AddMail(netmail, MailStatus::Unread);
  AddMail(echo, MailStatus::Unread);
  AddMail(echo, 0);
  // The count is two unread netmails plus one unread echomail; status 0 is read and not counted,
  // and one netmail is to the user. The tool tip is refreshed by events, so the test waits for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray_.ToolTip() == "Harbinet: 3 ungelesene Nachrichten, 1 an Sie"; }))
      << tray_.ToolTip().toStdString();
}

TEST_F(TrayIcon, MenuFollowsThePollCommandAndKeepsTheCloseToTrayChoice) {
  QMenu& menu = tray_.Menu();
  QStringList texts;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) texts << action->text();
  EXPECT_EQ(texts, QStringList({"&Anzeigen", "&Pollen", "Beim Schließen in den &Infobereich", "&Beenden"}));
  // Indexes 1 and 2 match the second and third texts, so no separator comes before them in the
  // menu.
  QAction* poll = menu.actions()[1];
  QAction* closeToTray = menu.actions()[2];
  QAction* programPoll = window_.Action(TMainCommand::AcPoll);
  for (bool enabled : {false, true}) {
    programPoll->setEnabled(enabled);
    EXPECT_EQ(tray_.Menu().actions()[1]->isEnabled(), enabled);
  }
  EXPECT_EQ(poll, tray_.Menu().actions()[1]);

  EXPECT_FALSE(closeToTray->isChecked());
  closeToTray->trigger();
  EXPECT_TRUE(model_.Settings().CloseToTray);
  // The choice lasts: the configuration keeps it for the next start.
  TWinRegistry store;
  // CloseToTray is written with the display settings, so saving and then loading those carries the
  // choice into the next start.
  model_.Settings().SaveDisplayColours(store);
  TSettings next;
  next.LoadDisplay(store);
  EXPECT_TRUE(next.CloseToTray);
}

TEST_F(TrayIcon, OnlyTheFrameCloseHidesTheWindowAndOnlyWithATray) {
  TTrayIcon noTray(window_, model_.Areas(), model_.Settings(), &WithoutTray);
  struct TCase {
    bool CloseToTray;
    bool FromFrame;
    TTrayIcon* Tray;
    bool Hidden;
  };
  // Of the four cases, only the one with close-to-tray on, a frame close and a tray present is
  // consumed: the filter returns true, hides the window and ignores the event.
  for (const TCase& c : {TCase{true, true, &tray_, true}, TCase{true, false, &tray_, false},
                         TCase{false, true, &tray_, false}, TCase{true, true, &noTray, false}}) {
    SCOPED_TRACE(testing::Message() << c.CloseToTray << c.FromFrame << (c.Tray == &tray_));
    model_.Settings().CloseToTray = c.CloseToTray;
    window_.show();
    TFrameClose frameClose;
    QCloseEvent programClose;
    // Both branches bind to one QCloseEvent reference, so the filter sees the same type and only
    // the spontaneous flag differs.
    QCloseEvent& close = c.FromFrame ? static_cast<QCloseEvent&>(frameClose) : programClose;
    // Accepted beforehand, so isAccepted afterwards shows whether the filter ignored the close.
    close.accept();
    // A close the filter lets through reaches the window, which ends the run.
    EXPECT_EQ(c.Tray->eventFilter(&window_, &close), c.Hidden);
    EXPECT_EQ(window_.isHidden(), c.Hidden);
    EXPECT_EQ(close.isAccepted(), !c.Hidden);
  }
}

TEST_F(TrayIcon, TheProgramsCloseEndsTheRunWhileTheWindowIsInTheTray) {
  model_.Settings().CloseToTray = true;
  window_.show();
  TFrameClose frameClose;
  tray_.eventFilter(&window_, &frameClose);
  ASSERT_TRUE(window_.isHidden());
  // "Beenden" in the tray's menu; without an end the run would go on unseen.
  QTimer giveUp;
  // If "Beenden" never ends the loop, this timer ends it after 10 s with status 1, so the test
  // fails instead of hanging.
  giveUp.callOnTimeout([] { QCoreApplication::exit(1); });
  giveUp.start(10000);
  // Queued with delay 0, so the trigger happens only once exec below has started the event loop.
  QTimer::singleShot(0, &window_, [this] { tray_.Menu().actions().last()->trigger(); });
  EXPECT_EQ(app_.exec(), 0);
}

TEST_F(TrayIcon, TossWithMailToTheUserNotifies) {
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = header.DestNet = 240;
  header.OrigNode = header.DestNode = 5853;
  TPackedMsg toUser, toAll;
  toUser.OrigNet = toUser.DestNet = toAll.OrigNet = toAll.DestNet = 240;
  toUser.OrigNode = toUser.DestNode = toAll.OrigNode = toAll.DestNode = 5853;
  toUser.To = "Anna Point";
  toUser.Text = "AREA:RU.FIDO\r\x01MSGID: 2:240/5853 00000001\rHallo Anna\r";
  toAll.Text = "AREA:RU.FIDO\r\x01MSGID: 2:240/5853 00000002\rHallo alle\r";
  const fs::path inbound = model_.Settings().Inbound;
  fs::create_directories(inbound);
  // Two echomails for RU.FIDO, only one of them to the user, so the import must count exactly one
  // message to the user.
  WriteBytes(inbound / "00000001.PKT", PacketBytes(header, {toUser, toAll}));

  TImportWindow* import = window_.ImportWindow();
  import->StartImport(TossConfigFrom(model_), TossContextFrom(model_));
  // The import runs in the background; the test waits up to 30 s for it to finish before checking
  // the notification.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !import->Running(); }, 30000));
  EXPECT_EQ(import->LastToSysop(), 1);
  ASSERT_TRUE(tray_.LastNotification());
  EXPECT_EQ(tray_.LastNotification()->Title, "Neue Mail an Sie");
  EXPECT_EQ(tray_.LastNotification()->Text, "Der Import brachte eine Nachricht an Sie.");
}

TEST_F(TrayIcon, FailedPollNotifiesWithTheReason) {
  auto box = std::make_unique<TMailBox>();
  box->Name = u"Uplink";
  box->Address.SetAddress({2, 240, 5853, 0});
  // The mailbox has only a name and an address; the test waits for the notification after the poll
  // and expects its text to name that address.
  model_.Mailboxes().AddMailBox(std::move(box));
  window_.PollMailbox(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray_.LastNotification().has_value(); }, 30000));
  EXPECT_EQ(tray_.LastNotification()->Title, "Poll fehlgeschlagen");
  EXPECT_TRUE(tray_.LastNotification()->Text.contains("2:240/5853")) << tray_.LastNotification()->Text.toStdString();
}
}  // namespace
