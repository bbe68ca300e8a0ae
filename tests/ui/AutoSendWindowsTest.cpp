// The auto-send job window and the job list of the settings window: what
// the window stores and enables, its live dates, the receiver address
// refused as typed, "Jetzt senden" on the shown values, and the list's
// commands.
#include "ui/settings/AutoSendProperties.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <deque>
#include <stdexcept>

#include "TempDir.h"
#include "UiTestHelpers.h"
#include "automation/AddressBook.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "ui/settings/SettingsListPages.h"

namespace {

// Builds a Unix time at 9:30 on the given day, so stored Last values can be compared with fixed
// dates; At(2024, 3, 1) is the job's first last sending and is shown as "01.03.24".
uint32_t At(int y, int m, int d) { return DateTimeToUnix({y, m, d, 9, 30, 0}); }

// The window's answers of the program: the outcome of each send in turn
// (a thrown text for a configuration that cannot be written).
struct TSendStep {
  // The outcome Send returns for this step; its Sent flag also decides whether Send moves the
  // job's Last to 5 March.
  TAutoSendOutcome Outcome;
  // When set, Send throws this text after it has already moved Last, so the window has to report
  // an error on a send that did happen.
  const char* Throws = nullptr;
};

// The fixture has three areas (netmail, echomail, internal), two contacts (one with an address,
// one without) and the group "Freunde". It also has one active job "Regeln", sent every 7 days and
// last sent on 1 March 2024.
class AutoSendWindow : public ::testing::Test {
protected:
  AutoSendWindow() {
    TestApp();
    areas.SetDirectory(dir.Path());
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, -1);
    areas.AddAreaSilently("Eigenes", "Eigenes", AreaType::Internal, -1);
    contacts.Book.AddFriend({u"Ann Sender", u"", {2, 5020, 1042, 3}, {}});
    contacts.Book.AddFriend({u"Bob Ohne", u"", {}, {}});
    contacts.Groups.Obtain(u"Freunde");
    TAutoSendJob job;
    job.Name = u"Regeln";
    job.Area = "ECHO";
    job.Receiver = u"All";
    job.Subject = u"Regeln";
    job.MailText = "/tmp/regeln.txt";
    job.SendDays = 7;
    job.Last = At(2024, 3, 1);
    job.Active = true;
    jobs.AddJob(job);
  }
  // Windows are found through QApplication::topLevelWidgets, so any window left open here would
  // appear in the next test's OpenWindows and Open results.
  ~AutoSendWindow() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    FreeClosedWindows();
  }

  TAutoSendJob& Job(int i = 0) { return *jobs.Item(i); }
  // Each window gets hooks that record every retry question and every error text. A retry is
  // granted while the retries count stays above zero.
  TAutoSendProperties* Open(int i = 0) {
    auto* window = TAutoSendProperties::ShowFor(Job(i), context);
    window->AskRetry = [this](const QString& reason) {
      asked << reason;
      // With retries = 1, the first question returns true and the count drops to 0; the second
      // question returns false.
      return retries-- > 0;
    };
    window->ShowError = [this](const QString& text) { errors << text; };
    return window;
  }
  // Records the copy the window hands over, then takes the next scripted step. When no step is
  // left, it uses a sent outcome with the text "gesendet".
  TAutoSendOutcome Send(TAutoSendJob& job, TAutoSendJob copy) {
    copies.push_back(copy);
    const TSendStep step = steps.empty() ? TSendStep{{true, false, u"gesendet"}} : steps.front();
    if (!steps.empty()) steps.pop_front();
    // Last moves before the possible throw, so the "configuration not written" case still expects
    // the new Last to stay.
    if (step.Outcome.Sent) job.Last = At(2024, 3, 5);
    if (step.Throws) throw std::runtime_error(step.Throws);
    return step.Outcome;
  }
  QString Shown(QWidget* window, const char* label) { return Child<QLabel>(window, label)->text(); }
  // Only visible property windows count, so a window that is closed but not yet freed is not
  // listed.
  std::vector<TAutoSendProperties*> OpenWindows() {
    std::vector<TAutoSendProperties*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<TAutoSendProperties*>(w); window && window->isVisible()) open.push_back(window);
    return open;
  }

  TTempDir dir;
  TAreaList areas;
  TContacts contacts;
  TAutoSendJobs jobs;
  // When set, the context's guard answers false, and the window and the list must then refuse to
  // store, send or change jobs.
  bool busy = false;
  // The context gets the jobs, areas, contacts, the Send hook, the busy guard and a clock fixed at
  // noon on 5 March 2024. A job that was never sent is due on that clock's day.
  TAutoSendWindowContext context{
      jobs, areas, contacts, [this](TAutoSendJob& job, TAutoSendJob copy) { return Send(job, std::move(copy)); },
      [this] { return !busy; }, [] { return TMsgDateTime{2024, 3, 5, 12, 0, 0}; }};
  std::deque<TSendStep> steps;
  std::vector<TAutoSendJob> copies;
  QStringList asked, errors;
  int retries = 0;
};

// Next date = Last + SendDays: 1 March + 7 = "08.03.24". Apply stays disabled until a shown value
// changes.
TEST_F(AutoSendWindow, ShowsTheJobAndOffersTheAddressBook) {
  TAutoSendProperties* window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Regeln"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Nachricht"}));
  EXPECT_EQ(Shown(window, "LastDate"), QStringLiteral("01.03.24"));
  EXPECT_EQ(Shown(window, "NextDate"), QStringLiteral("08.03.24"));
  EXPECT_FALSE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  auto* area = Child<QComboBox>(window, "JobArea");
  ASSERT_EQ(area->count(), 2);  // only netmail, echomail and e-mail areas
  EXPECT_EQ(area->currentText(), QStringLiteral("ECHO"));
  EXPECT_EQ(Child<QComboBox>(window, "MailingList")->itemText(0), QStringLiteral("Freunde"));
  EXPECT_FALSE(Child<QComboBox>(window, "MailingList")->isEnabled());

  // A contact brings its address; one without an address leaves the field.
  auto* receiver = Child<QComboBox>(window, "Receiver");
  ASSERT_EQ(receiver->count(), 2);
  receiver->setCurrentIndex(0);
  // setCurrentIndex alone does not emit activated, so the signal is sent by hand the way a user's
  // choice would send it.
  emit receiver->activated(0);
  EXPECT_EQ(Child<QLineEdit>(window, "RecAddr")->text(), QStringLiteral("2:5020/1042.3"));
  receiver->setCurrentIndex(1);
  emit receiver->activated(1);
  // Bob has no address, so choosing him keeps Ann's address in the field.
  EXPECT_EQ(Child<QLineEdit>(window, "RecAddr")->text(), QStringLiteral("2:5020/1042.3"));
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  // Apply is now enabled, but the job keeps its empty address until something is stored.
  EXPECT_EQ(Job().RecAddr, "");

  // A job never sent shows "-" and is due today.
  Job(0).Last = 0;
  window->close();
  FreeClosedWindows();
  window = Open();
  EXPECT_EQ(Shown(window, "LastDate"), QStringLiteral("-"));
  EXPECT_EQ(Shown(window, "NextDate"), QStringLiteral("05.03.24"));
}

// Each send mode enables only its own inputs, recomputes the next date from
// the shown values before anything is stored, and stores its value.
TEST_F(AutoSendWindow, OnlyTheChosenSendModesInputsAreEnabledAndStored) {
  // Each row names a mode's radio button and its input, the value to enter, which of the four
  // inputs should be enabled, the job field that stores the value, and the expected next date.
  struct TModeCase {
    int Mode;
    const char* Radio;
    const char* Input;
    int Value;
    std::array<bool, 4> Enabled;  // SendDays, SendDate, DateDay, DateMonth
    // A pointer to the member, so one check at the end reads whichever field the mode stores.
    int32_t TAutoSendJob::*Field;
    const char* Next;
  };
  // Worked examples from Last = 1 March 2024: every 10 days gives 11 March, and monthly on day 20
  // gives 20 March.
  const TModeCase cases[] = {
      {SendMode::EveryDays, "ModeDays", "SendDays", 10, {true, false, false, false}, &TAutoSendJob::SendDays,
       "11.03.24"},
      {SendMode::Monthly, "ModeMonthly", "SendDate", 20, {false, true, false, false}, &TAutoSendJob::SendDate,
       "20.03.24"},
      // 29 February after the last sending: the next year's last February day.
      {SendMode::Yearly, "ModeYearly", "DateDay", 29, {false, false, true, true}, &TAutoSendJob::DateDay,
       "28.02.25"},
  };
  for (const TModeCase& c : cases) {
    TAutoSendProperties* window = Open();
    const TAutoSendJob before = Job();
    Child<QRadioButton>(window, c.Radio)->click();
    Child<QSpinBox>(window, c.Input)->setValue(c.Value);
    // Month entry index 1 is stored as DateMonth 2; this is checked after the loop.
    if (c.Mode == SendMode::Yearly) ChooseEntry(window, "DateMonth", 1);
    const std::array<bool, 4> enabled{Child<QSpinBox>(window, "SendDays")->isEnabled(),
                                      Child<QSpinBox>(window, "SendDate")->isEnabled(),
                                      Child<QSpinBox>(window, "DateDay")->isEnabled(),
                                      Child<QComboBox>(window, "DateMonth")->isEnabled()};
    EXPECT_EQ(enabled, c.Enabled) << c.Radio;
    EXPECT_EQ(Shown(window, "NextDate"), QString::fromLatin1(c.Next)) << c.Radio;
    // The next date has already changed, yet the job itself is untouched until Apply.
    EXPECT_EQ(Job(), before) << c.Radio;
    Click(window, "BtnApply");
    EXPECT_EQ(Job().SendMode, c.Mode) << c.Radio;
    EXPECT_EQ(Job().*c.Field, c.Value) << c.Radio;
    // Applying a mode must not change when the job was last sent.
    EXPECT_EQ(Job().Last, before.Last) << c.Radio;
    EXPECT_FALSE(Child<QPushButton>(window, "BtnApply")->isEnabled()) << c.Radio;
    window->close();
    FreeClosedWindows();
  }
  EXPECT_EQ(Job().DateMonth, 2);
}

// A person's address is judged as it is typed; a refused one is not stored.
TEST_F(AutoSendWindow, AReceiverAddressIsCheckedWhenEntered) {
  struct TAddressCase {
    const char* Area;
    const char* Typed;
    const char* Stored;  // null: refused
  };
  // Netmail needs a full address: surrounding blanks are trimmed and point 0 is dropped. "2:5020",
  // "2:0/5" and an empty field are refused. Echomail accepts an empty address but refuses "Alice".
  const TAddressCase cases[] = {
      {"NETMAIL", "2:5020/1042.3", "2:5020/1042.3"},
      {"NETMAIL", " 2:5020/1042.0 ", "2:5020/1042"},
      {"NETMAIL", "2:5020", nullptr},
      {"NETMAIL", "2:0/5", nullptr},
      {"NETMAIL", "", nullptr},
      {"ECHO", "", ""},
      {"ECHO", "Alice", nullptr},
  };
  for (const TAddressCase& c : cases) {
    TAutoSendProperties* window = Open();
    // The job is changed after the window has loaded it, so "1:1/1" survives exactly when OK
    // refuses the typed address.
    Job().RecAddr = "1:1/1";
    auto* area = Child<QComboBox>(window, "JobArea");
    ChooseEntry(window, "JobArea", area->findText(QString::fromLatin1(c.Area)));
    Type(window, "RecAddr", QString::fromLatin1(c.Typed));
    // A reason is shown exactly when the typed address is refused.
    EXPECT_EQ(Shown(window, "RecAddrReason").isEmpty(), c.Stored != nullptr) << c.Area << " " << c.Typed;
    Click(window, "BtnOK");
    EXPECT_EQ(Job().RecAddr, c.Stored ? c.Stored : "1:1/1") << c.Area << " " << c.Typed;
    // OK closes the window only when the address is accepted; a refused one keeps it open.
    EXPECT_EQ(window->isVisible(), c.Stored == nullptr) << c.Area << " " << c.Typed;
    window->close();
    FreeClosedWindows();
  }
  // A mailing list needs no address.
  TAutoSendProperties* window = Open();
  // A broken address is typed first, to show that switching to a group takes the address out of
  // the check.
  Type(window, "RecAddr", QStringLiteral("kaputt"));
  Child<QRadioButton>(window, "RecGroup")->click();
  EXPECT_FALSE(Child<QLineEdit>(window, "RecAddr")->isEnabled());
  Click(window, "BtnApply");
  // RecMode 1 is the group receiver, and the only group "Freunde" is stored as the list.
  EXPECT_EQ(Job().RecMode, 1);
  EXPECT_EQ(Job().RecList, u"Freunde");
}

TEST_F(AutoSendWindow, OkStoresTheShownValuesAndRenamesTheEntryCancelLeavesThem) {
  TAutoSendProperties* window = Open();
  Type(window, "JobName", QStringLiteral("Regeln 2024"));
  ChooseEntry(window, "JobArea", Child<QComboBox>(window, "JobArea")->findText(QStringLiteral("NETMAIL")));
  Child<QComboBox>(window, "Receiver")->setEditText(QStringLiteral("Ann Sender"));
  Type(window, "RecAddr", QStringLiteral("2:5020/1042.3"));
  Type(window, "JobSubject", QStringLiteral("Neue Regeln"));
  Type(window, "MailText", QStringLiteral("/tmp/neu.txt"));
  // The job starts active, so this click stores Active as false.
  Child<QCheckBox>(window, "JobActive")->click();
  Click(window, "BtnOK");
  EXPECT_FALSE(window->isVisible());
  // The list's name for the entry follows the stored job name.
  EXPECT_EQ(jobs.Name(0), u"Regeln 2024");
  const TAutoSendJob& job = Job();
  EXPECT_EQ(job.Name, u"Regeln 2024");
  EXPECT_EQ(job.Area, "NETMAIL");
  EXPECT_EQ(job.Receiver, u"Ann Sender");
  EXPECT_EQ(job.RecAddr, "2:5020/1042.3");
  EXPECT_EQ(job.Subject, u"Neue Regeln");
  EXPECT_EQ(job.MailText, "/tmp/neu.txt");
  EXPECT_FALSE(job.Active);
  FreeClosedWindows();

  // The title is built from the stored name when the window opens.
  window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Regeln 2024"));
  Type(window, "JobSubject", QStringLiteral("verworfen"));
  Click(window, "BtnCancel");
  EXPECT_EQ(Job().Subject, u"Neue Regeln");
}

// "Jetzt senden" sends what is shown, whatever "Aktiv" says; the job takes
// back only "Last", and the unstored values stay shown and unstored.
TEST_F(AutoSendWindow, SendNowSendsTheShownValuesAndTakesBackOnlyLast) {
  // The job starts active with Last = 1 March; the click unticks "Aktiv" only in the window.
  TAutoSendProperties* window = Open();
  const TAutoSendJob before = Job();
  Type(window, "JobSubject", QStringLiteral("Ungespeichert"));
  Child<QCheckBox>(window, "JobActive")->click();
  Click(window, "SendNow");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].Subject, u"Ungespeichert");
  // The copy carries the unticked "Aktiv" and the unstored subject, yet the job is sent anyway.
  EXPECT_FALSE(copies[0].Active);
  EXPECT_EQ(copies[0].Last, before.Last);
  TAutoSendJob expected = before;
  expected.Last = At(2024, 3, 5);
  // Only Last changes on the job; its subject and Active are still the stored ones.
  EXPECT_EQ(Job(), expected);
  EXPECT_EQ(Shown(window, "LastDate"), QStringLiteral("05.03.24"));
  // The next date is recomputed from the new Last: 5 March + 7 = "12.03.24".
  EXPECT_EQ(Shown(window, "NextDate"), QStringLiteral("12.03.24"));
  EXPECT_EQ(Child<QLineEdit>(window, "JobSubject")->text(), QStringLiteral("Ungespeichert"));
  // Apply stays enabled because the shown subject is still unstored.
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_TRUE(errors.isEmpty());

  // Storing afterwards keeps the new "Last".
  Click(window, "BtnApply");
  EXPECT_EQ(Job().Last, At(2024, 3, 5));
  EXPECT_EQ(Job().Subject, u"Ungespeichert");
}

// A busy area is offered again or given up; a job that cannot work, or a
// configuration that cannot be written, is told as reported, never retried.
TEST_F(AutoSendWindow, FailuresOfSendNowAreShownAsReported) {
  // Three outcomes used as steps: an area that is locked, a plain send, and a job reported as not
  // able to work.
  const TAutoSendOutcome busy{false, false, u"Area ECHO ist gesperrt"};
  const TAutoSendOutcome sent{true, false, u"gesendet"};
  const TAutoSendOutcome broken{false, true, u"Der Autoversandjob Regeln wurde deaktiviert!"};
  struct TFailureCase {
    const char* Title;
    std::vector<TSendStep> Steps;
    int Retries;
    size_t Sends;
    int Asked;
    QStringList Errors;
    bool Sent;
  };
  // Traces: a busy area with one retry allowed gives two sends and one question. With no retry it
  // gives one send and no new Last. A broken job is never asked about even with 5 retries. A throw
  // after sending shows "disk full" and keeps the new Last.
  const TFailureCase cases[] = {
      {"busy, retried, sent", {{busy}, {sent}}, 1, 2, 1, {}, true},
      {"busy, given up", {{busy}}, 0, 1, 1, {}, false},
      {"deactivated", {{broken}}, 5, 1, 0, {"Der Autoversandjob Regeln wurde deaktiviert!"}, false},
      {"configuration not written", {{sent, "disk full"}}, 5, 1, 0, {"disk full"}, true},
  };
  for (const TFailureCase& c : cases) {
    // Resets the fixture state each case, since a sent case moves Last and the hooks accumulate.
    Job().Last = At(2024, 3, 1);
    steps.assign(c.Steps.begin(), c.Steps.end());
    retries = c.Retries;
    copies.clear();
    asked.clear();
    errors.clear();
    TAutoSendProperties* window = Open();
    Click(window, "SendNow");
    EXPECT_EQ(copies.size(), c.Sends) << c.Title;
    EXPECT_EQ(asked.size(), c.Asked) << c.Title;
    for (const QString& question : asked) EXPECT_EQ(question, QStringLiteral("Area ECHO ist gesperrt")) << c.Title;
    EXPECT_EQ(errors, c.Errors) << c.Title;
    EXPECT_EQ(Job().Last, c.Sent ? At(2024, 3, 5) : At(2024, 3, 1)) << c.Title;
    EXPECT_EQ(Shown(window, "LastDate"), c.Sent ? QStringLiteral("05.03.24") : QStringLiteral("01.03.24")) << c.Title;
    // Active stays true in every case, including the one whose text reports deactivation.
    EXPECT_TRUE(Job().Active) << c.Title;
    window->close();
    FreeClosedWindows();
  }
}

TEST_F(AutoSendWindow, NothingIsStoredOrSentWhileTheJobsMustNotChange) {
  TAutoSendProperties* window = Open();
  // Set after opening, so the window was created normally but every later store or send must be
  // refused.
  busy = true;
  Type(window, "JobSubject", QStringLiteral("Neu"));
  Click(window, "BtnOK");
  Click(window, "SendNow");
  // OK was refused, so the window stays open and the job keeps its subject.
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Job().Subject, u"Regeln");
  EXPECT_TRUE(copies.empty());
}

TEST_F(AutoSendWindow, OneWindowPerJobThatClosesWhenTheJobGoes) {
  TAutoSendProperties* window = Open();
  // Opening the same job again returns the window that is already open.
  EXPECT_EQ(Open(), window);
  // A window closed but not yet freed is not shown again.
  Click(window, "BtnCancel");
  // The cancelled window is hidden but not yet freed; a new window is created rather than showing
  // the old one again.
  window = Open();
  FreeClosedWindows();
  ASSERT_EQ(OpenWindows(), std::vector<TAutoSendProperties*>{window});
  // Deleting the job closes the window that belongs to it.
  jobs.Delete(0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(OpenWindows().empty());
}

// The job list on its own: the commands act on the selected job.
class AutoSendList : public AutoSendWindow {
protected:
  // Adds a second job, "Erinnerung", with default values, and shows the page so visibility and
  // selection behave as on screen.
  AutoSendList() {
    TAutoSendJob second;
    second.Name = u"Erinnerung";
    jobs.AddJob(second);
    page.show();
  }
  QListWidget* Rows() { return Child<QListWidget>(&page, "JobsList"); }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < jobs.Count(); ++i) names.push_back(jobs.Name(i));
    return names;
  }

  // The page uses the fixture's context, so the busy guard and the window hooks apply to the list
  // commands too.
  TSettingsJobsPage page{context};
};

TEST_F(AutoSendList, AddAppendsANewJobAndOpensItsWindow) {
  EXPECT_EQ(Child<QGroupBox>(&page, "JobsBox")->title(), QStringLiteral(" Autoversand "));
  Click(&page, "JobsAdd");
  ASSERT_EQ(jobs.Count(), 3);
  // The list gives the new entry this caption, while the entry itself compares equal to a
  // default-constructed job.
  EXPECT_EQ(jobs.Name(2), u"Neuer Autoversandjob");
  EXPECT_EQ(*jobs.Item(2), TAutoSendJob{});
  EXPECT_EQ(Rows()->currentRow(), 2);
  ASSERT_EQ(OpenWindows().size(), 1u);
  EXPECT_EQ(OpenWindows()[0]->windowTitle(), QStringLiteral("Eigenschaften von Neuer Autoversandjob"));

  // "&Eigenschaften" shows the open window again; a double click opens another job's.
  Click(&page, "JobsProperties");
  EXPECT_EQ(OpenWindows().size(), 1u);
  Rows()->setCurrentRow(0);
  emit Rows()->itemDoubleClicked(Rows()->item(0));
  ASSERT_EQ(OpenWindows().size(), 2u);
}

// Up moves the selection with its job; Sort orders by name and clears the selection.
TEST_F(AutoSendList, JobsMoveSortAndGoWithTheirWindows) {
  Rows()->setCurrentRow(1);
  EXPECT_EQ(Child<QPushButton>(&page, "JobsUp")->text(), QStringLiteral("&Hoch"));
  Click(&page, "JobsUp");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Erinnerung", u"Regeln"}));
  EXPECT_EQ(Rows()->currentRow(), 0);
  Click(&page, "JobsDown");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Regeln", u"Erinnerung"}));
  EXPECT_EQ(Rows()->currentRow(), 1);
  Click(&page, "JobsSort");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Erinnerung", u"Regeln"}));
  EXPECT_EQ(Rows()->currentRow(), -1);

  Rows()->setCurrentRow(1);
  // Opens the window of "Regeln" so the delete can be seen to close it.
  Click(&page, "JobsProperties");
  Click(&page, "JobsDelete");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Erinnerung"}));
  EXPECT_TRUE(OpenWindows().empty());
}

TEST_F(AutoSendList, NothingChangesWhileTheJobsMustNotChange) {
  busy = true;
  Rows()->setCurrentRow(1);
  // Each command is refused while busy: the order is unchanged, and "JobsAdd" opens no window.
  for (const char* button : {"JobsAdd", "JobsDelete", "JobsUp", "JobsSort"}) Click(&page, button);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Regeln", u"Erinnerung"}));
  EXPECT_TRUE(OpenWindows().empty());
}

}  // namespace
