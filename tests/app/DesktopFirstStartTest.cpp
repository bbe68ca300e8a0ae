// The first start of the desktop program, run in this process on the
// offscreen platform over a fresh profile: the add-link assistant appears
// after the main window, a user walks it to a saved uplink that takes the
// placeholder's place, or cancels it and goes on working.
//
// (Named to run before DesktopQuestionsTest in one process: that test's
// driver stays registered for every later application.)
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <utility>

#include "TempDir.h"
#include "app/desktop/DesktopProgram.h"
#include "app/SettingsModel.h"
#include "core/WinRegistry.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaGuards.h"

namespace {

QWidget* TopLevel(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

void Type(QWidget* window, const char* edit, const QString& text) {
  auto* line = window->findChild<QLineEdit*>(QString::fromLatin1(edit));
  ASSERT_NE(line, nullptr) << edit;
  line->setText(text);
  emit line->textEdited(text);
  emit line->editingFinished();
}

void Click(QWidget* window, const char* button) {
  auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  ASSERT_TRUE(b->isEnabled()) << button;
  b->click();
}

// What the user does once the assistant is up; the program's QApplication
// starts the watch, and it ends with the test that set it.
std::function<void(QWidget* main, QWidget* assistant)> user;

// Ends the run: every window the walk left open, the main window last.
void CloseAll(QWidget* main) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main) w->close();
  main->close();
}

void Watch() {
  static int tries = 0;
  if (!user) return;
  QWidget* main = TopLevel(QStringLiteral("MainForm"));
  QWidget* assistant = TopLevel(QStringLiteral("AddLinkAssistant"));
  if (main && assistant) {
    tries = 0;
    std::exchange(user, nullptr)(main, assistant);
    CloseAll(main);
    return;
  }
  // No assistant within five seconds: the run ends, `user` tells the test.
  if (main && ++tries > 500) {
    tries = 0;
    CloseAll(main);
    return;
  }
  QTimer::singleShot(10, Watch);
}

int RunFresh(const TProfile& profile) {
  static bool watching = false;
  if (!watching)
    qAddPreRoutine([] { QMetaObject::invokeMethod(QCoreApplication::instance(), Watch, Qt::QueuedConnection); });
  watching = true;
  TCommandLine line;
  line.QtArguments = {"-platform", "offscreen"};
  return RunDesktopProgram(line, profile, "harbinet");
}

TProfile FreshProfile(const TTempDir& home) { return TProfile::Locate(home.Path(), home.Path() / "install"); }

// Walks the assistant to the report page as a new user, with `system` and
// `origin` typed unless empty.
void WalkToReport(QWidget* assistant, const QString& system, const QString& origin) {
  Click(assistant, "BtnNext");
  Type(assistant, "Uplinkaddress", QStringLiteral("2:240/2188"));
  Type(assistant, "Host", QStringLiteral("bbs.example.org"));
  Click(assistant, "BtnNext");
  Click(assistant, "BtnNext");  // a new mailbox for the uplink
  Type(assistant, "Sysop", QStringLiteral("Erika Muster"));
  Type(assistant, "Sysopaddress", QStringLiteral("2:240/2188.12"));
  if (!system.isEmpty()) Type(assistant, "SystemName", system);
  if (!origin.isEmpty()) Type(assistant, "Origin", origin);
  Click(assistant, "BtnNext");
  Type(assistant, "Session", QStringLiteral("sess"));
  Click(assistant, "BtnNext");
  Type(assistant, "AreaFixPassword", QStringLiteral("af"));
  Click(assistant, "BtnNext");
  Click(assistant, "BtnNext");  // past the summary
}

bool PollEnabled(QWidget* main) { return main->findChild<QAction*>(QStringLiteral("AcPoll"))->isEnabled(); }

}  // namespace

TEST(DesktopFirstStart, TheAssistantLeadsANewUserToASavedUplink) {
  TTempDir home;
  const TProfile profile = FreshProfile(home);
  TWinRegistry whileRunning;
  bool pollBefore = true, pollAfter = false, managerShown = false;
  QString requestNote;
  user = [&](QWidget* main, QWidget* assistant) {
    pollBefore = PollEnabled(main);
    WalkToReport(assistant, QStringLiteral("Erikas Point"), QStringLiteral("Grüße aus Kiel"));
    // Saved at once, before the program ends, and the poll (toolbar, F11)
    // is there for the new uplink.
    whileRunning.Load(profile.ConfigFile());
    pollAfter = PollEnabled(main);
    // The next steps the last page offers.
    Click(assistant, "BtnRequestAreaList");
    requestNote = assistant->findChild<QLabel*>(QStringLiteral("LblNextStepNote"))->text();
    Click(assistant, "BtnSubscribe");
    managerShown = TopLevel(QStringLiteral("EchoAreaManager")) != nullptr;
    Click(assistant, "BtnClose");
  };
  EXPECT_EQ(RunFresh(profile), 0);
  EXPECT_FALSE(user) << "the assistant never appeared";
  EXPECT_FALSE(pollBefore) << "no uplink to poll yet";
  EXPECT_TRUE(pollAfter);
  EXPECT_TRUE(requestNote.contains(QStringLiteral("der nächste Poll sendet sie"))) << requestNote.toStdString();
  EXPECT_TRUE(managerShown);

  EXPECT_EQ(whileRunning.ReadInteger("UplinksW", "Count", 0), 1);
  EXPECT_EQ(whileRunning.ReadString("UplinksW\\Uplink1", "Uplinkaddress", ""), "2:240/2188");
  TSettingsModel stored(profile);
  stored.LoadSettings();
  ASSERT_EQ(stored.Uplinks().Count(), 1) << "the placeholder made room";
  const TNetLink& link = *stored.Uplinks().Item(0);
  EXPECT_EQ(link.SysopAddress, (TFidoAddr{2, 240, 2188, 12}));
  EXPECT_EQ(link.Sysop, u"Erika Muster");
  EXPECT_EQ(link.Session, "sess");
  EXPECT_EQ(link.AreaFix, "af");
  EXPECT_EQ(link.Mailbox, 0);
  ASSERT_EQ(stored.Mailboxes().Count(), 1);
  EXPECT_EQ(stored.Mailboxes().Item(0)->Address.AsString(), "2:240/2188");
  // The point's own texts replace the program's placeholders.
  EXPECT_EQ(stored.Mailer().Name, "Erikas Point");
  EXPECT_EQ(stored.Mailer().Sysop, "Erika Muster");
  EXPECT_EQ(stored.Settings().Names, std::vector<std::string>{"Erika Muster"});
  ASSERT_EQ(stored.TextGroups().Count(), 1);
  EXPECT_EQ(stored.TextGroups().GroupAt(0)->Origins, std::vector<std::u16string>{u"Grüße aus Kiel"});
  // The request for the area list waits in NETMAIL for the next poll.
  TArea* netmail = stored.Areas().FindByName("NETMAIL");
  ASSERT_NE(netmail, nullptr);
  TOpenArea open(*netmail);
  ASSERT_EQ(netmail->Count(), 1);
  const std::unique_ptr<TMail> request = netmail->ReadMessage(0);
  EXPECT_EQ(request->StoredToName(), "AreaFix");
  EXPECT_NE(std::string(request->Text()).find("%LIST"), std::string::npos);
}

// A user who names neither the system nor the origin gets both derived
// from the name given, never the program's placeholders.
TEST(DesktopFirstStart, WithoutSystemNameAndOriginBothComeFromTheUsersName) {
  TTempDir home;
  const TProfile profile = FreshProfile(home);
  user = [&](QWidget*, QWidget* assistant) {
    WalkToReport(assistant, {}, {});
    Click(assistant, "BtnClose");
  };
  EXPECT_EQ(RunFresh(profile), 0);
  EXPECT_FALSE(user) << "the assistant never appeared";
  TSettingsModel stored(profile);
  stored.LoadSettings();
  EXPECT_EQ(stored.Mailer().Name, "Erika Muster's point");
  EXPECT_EQ(stored.Mailer().Sysop, "Erika Muster");
  ASSERT_GE(stored.TextGroups().Count(), 1);
  EXPECT_EQ(stored.TextGroups().GroupAt(0)->Origins, std::vector<std::u16string>{u"Erika Muster's point"});
}

TEST(DesktopFirstStart, CancellingLeavesTheProgramUsableAndAsksAgainNextTime) {
  TTempDir home;
  const TProfile profile = FreshProfile(home);
  bool mainUsable = false;
  bool guidedFromTheSettings = false;
  user = [&](QWidget* main, QWidget* assistant) {
    Click(assistant, "BtnCancel");
    mainUsable = main->isVisible() && main->isEnabled() && !assistant->isVisible();
    // "Optionen ..." > "Verbindungen" > "Hinzufügen" is the way back to it.
    main->findChild<QAction*>(QStringLiteral("AcOptions"))->trigger();
    QWidget* settings = TopLevel(QStringLiteral("SettingsDialog"));
    ASSERT_NE(settings, nullptr);
    Click(settings, "UplinksAdd");
    guidedFromTheSettings = TopLevel(QStringLiteral("AddLinkAssistant")) != nullptr;
  };
  EXPECT_EQ(RunFresh(profile), 0);
  EXPECT_TRUE(mainUsable);
  EXPECT_TRUE(guidedFromTheSettings);
  {
    TSettingsModel stored(profile);
    stored.LoadSettings();
    EXPECT_EQ(stored.Uplinks().Count(), 1);
  }
  // The placeholder is still all there is: the next start guides again.
  user = [](QWidget*, QWidget* assistant) { Click(assistant, "BtnCancel"); };
  EXPECT_EQ(RunFresh(profile), 0);
  EXPECT_FALSE(user) << "the assistant did not come again";
}
