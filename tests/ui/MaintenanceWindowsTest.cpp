// The windows of search requests and maintenance: the mask editor, the
// progress windows of the runs over all areas and the copy and move dialog,
// offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include "msgbase/AreaTestSupport.h"
#include "msgbase/storage/AreaGuards.h"
#include "ui/UiTestHelpers.h"
#include "msgbase/search/SearchRequestStore.h"
#include "ui/msgbase/AreaMaskEditor.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/msgbase/CopyMails.h"
#include "ui/msgbase/SrchMaskProperties.h"

namespace {
// An area of `count` read messages "M0" ... that keeps at most one.
std::unique_ptr<TArea> FilledArea(const std::filesystem::path& base, int count) {
  // The area takes its name from the last path component, so a base ending in "ECHO" makes area
  // "ECHO", the name that the window titles, status texts and dialog questions below quote.
  auto area = std::make_unique<TArea>(base.filename().string(), base);
  // With age checks off and MaxNumber 1, maintenance trims by number alone, so any area this
  // helper fills keeps exactly one message after a run (3 → 1, 4 → 1).
  TAreaSettings s = area->Settings();
  s.ApplyAge = false;
  s.MaxNumber = 1;
  area->SetSettings(s);
  for (int i = 0; i < count; ++i) area->AddMessage(AreaMail("M" + std::to_string(i)));
  // EXPECT rather than ASSERT because the helper returns a value; a failed flush is reported, but
  // the area is still handed back.
  EXPECT_TRUE(area->Flush(false));
  return area;
}

int CountOf(TArea& area) {
  // The guard holds the area open only while Count is read and closes it on return, so each count
  // reads the stored state.
  TOpenArea open(area);
  return area.Count();
}

// Answers the next message box with OK and keeps its text.
void AnswerNextBox(QString* text) {
  // The message box runs its own modal loop and blocks the caller, so the answer is queued with a
  // zero timer and then waits inside that loop until the box is the active modal widget.
  QTimer::singleShot(0, [text] {
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    *text = box->text();
    // Clicking OK ends the box's modal loop, which lets the blocked caller continue.
    box->button(QMessageBox::Ok)->click();
  });
}

// SetUp calls TestApp before each test and TearDown calls FreeClosedWindows after it; dir_ gives
// each test a fresh temporary directory for its areas.
class MaintenanceWindows : public ::testing::Test {
protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { FreeClosedWindows(); }
  TTempDir dir_;
};
}  // namespace

TEST_F(MaintenanceWindows, MaskEditorFillsAppliesAndRefusesADayCountThatIsNoNumber) {
  TSearchRequest request = DisplayMaskRequest();
  request.ApplySubject = true;
  request.Subject = {true, u"nodelist", false};
  // FlagMask picks the flags that are tested and FlagValues their required state: Unread is in
  // both, so it must be set (index 1); Hold is only in the mask, so it must be clear (index 0);
  // Sent is in neither, so it does not matter (index 2).
  request.FlagMask = MailStatus::Unread | MailStatus::Hold;
  request.FlagValues = MailStatus::Unread;
  request.TossDate = {DateMode::Between, 0, DateTimeToUnix({2024, 1, 1}), 0};
  auto* editor = new TSrchMaskProperties(request, QStringLiteral("Anzeigefilter der Area ECHO"));
  QSignalSpy applied(editor, &TSrchMaskProperties::Applied);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Anzeigefilter der Area ECHO"));
  EXPECT_TRUE(Child<QCheckBox>(editor, "ApplySubject")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(editor, "SubjectText")->text(), QStringLiteral("nodelist"));
  EXPECT_TRUE(Child<QCheckBox>(editor, "SubjectCase")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(editor, "SubjectSubstring")->isChecked());
  EXPECT_EQ(Child<QComboBox>(editor, "FlagUnread")->currentIndex(), 1);
  EXPECT_EQ(Child<QComboBox>(editor, "FlagHold")->currentIndex(), 0);
  EXPECT_EQ(Child<QComboBox>(editor, "FlagSent")->currentIndex(), 2);
  EXPECT_TRUE(Child<QRadioButton>(editor, "ArrivedBetween")->isChecked());
  EXPECT_EQ(Child<QDateEdit>(editor, "ArrivedStart")->date(), QDate(2024, 1, 1));
  EXPECT_TRUE(Child<QCheckBox>(editor, "ApplyText")->isHidden());
  // Apply stays disabled until a control is changed.
  EXPECT_FALSE(Child<QPushButton>(editor, "ApplyBtn")->isEnabled());

  // Applying writes every control back; the missing end stays open.
  Type(editor, "OriginText", QStringLiteral("Ann"));
  Child<QCheckBox>(editor, "ApplyOrigin")->setChecked(true);
  ChooseEntry(editor, "FlagSent", 1);
  EXPECT_TRUE(Child<QPushButton>(editor, "ApplyBtn")->isEnabled());
  Click(editor, "ApplyBtn");
  ASSERT_EQ(applied.count(), 1);
  const TSearchRequest& result = editor->Request();
  EXPECT_TRUE(result.ApplySender);
  EXPECT_EQ(result.Origin.Text, u"Ann");
  EXPECT_EQ(result.FlagMask, static_cast<uint32_t>(MailStatus::Unread | MailStatus::Hold | MailStatus::Sent));
  EXPECT_EQ(result.FlagValues, static_cast<uint32_t>(MailStatus::Unread | MailStatus::Sent));
  EXPECT_EQ(result.TossDate, request.TossDate);
  EXPECT_EQ(result.Subject, request.Subject);

  // A day count that is no number is refused beside its field.
  Child<QRadioButton>(editor, "WrittenRecent")->setChecked(true);
  // "viele" is not a number, so OK must fail validation.
  Child<QComboBox>(editor, "WrittenDays")->setCurrentText(QStringLiteral("viele"));
  editor->show();
  Click(editor, "OkBtn");
  // The refused OK emits no Applied, leaves the editor open, shows the error label and writes no
  // Recent mode into CreationDate.
  EXPECT_EQ(applied.count(), 1);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(Child<QLabel>(editor, "WrittenDaysError")->isHidden());
  EXPECT_EQ(editor->Request().CreationDate.Mode, DateMode::Any);
  Child<QComboBox>(editor, "WrittenDays")->setCurrentText(QStringLiteral("14"));
  // Once the count is numeric, ApplyChanges succeeds and stores Recent with 14 days.
  EXPECT_TRUE(editor->ApplyChanges());
  EXPECT_EQ(editor->Request().CreationDate, (TDateSearch{DateMode::Recent, 14, 0, 0}));
  editor->close();
}

TEST_F(MaintenanceWindows, MaskEditorSchemesAndTheRowsOfTheMaintenanceMask) {
  auto* editor = new TSrchMaskProperties(MaintenanceMaskRequest(), QStringLiteral("Löschmaske der Area ECHO"));
  // The maintenance mask offers none of the sender, recipient, subject or text rows.
  for (const char* hidden : {"ApplyOrigin", "ApplyDestination", "ApplySubject", "ApplyText"})
    EXPECT_TRUE(Child<QWidget>(editor, hidden)->isHidden()) << hidden;
  auto* scheme = Child<QComboBox>(editor, "Scheme");
  // Index -1: the starting request matches no scheme.
  EXPECT_EQ(scheme->currentIndex(), -1);
  // "Mails aus der letzten Woche": all flags "Egal", arrived in the last 7 days.
  ChooseEntry(editor, "Scheme", 9);
  EXPECT_EQ(Child<QComboBox>(editor, "FlagUnread")->currentIndex(), 2);
  EXPECT_TRUE(Child<QRadioButton>(editor, "ArrivedRecent")->isChecked());
  EXPECT_EQ(Child<QComboBox>(editor, "ArrivedDays")->currentText(), QStringLiteral("7"));
  // Changing the day count to another scheme's shows that scheme.
  Child<QComboBox>(editor, "ArrivedDays")->setCurrentText(QStringLiteral("28"));
  // The schemes are matched from the controls: 28 days equals scheme 12, while 29 days or a
  // non-number matches none and clears the selection.
  EXPECT_EQ(scheme->currentIndex(), 12);
  Child<QComboBox>(editor, "ArrivedDays")->setCurrentText(QStringLiteral("29"));
  EXPECT_EQ(scheme->currentIndex(), -1);
  Child<QComboBox>(editor, "ArrivedDays")->setCurrentText(QStringLiteral("x"));
  EXPECT_EQ(scheme->currentIndex(), -1);
  ChooseEntry(editor, "Scheme", 2);
  EXPECT_TRUE(editor->ApplyChanges());
  // Scheme 2 writes the same bits into mask and values, so each flag it tests must be set; it also
  // drops the date condition.
  EXPECT_EQ(editor->Request().FlagMask, 0x14u);
  EXPECT_EQ(editor->Request().FlagValues, 0x14u);
  EXPECT_EQ(editor->Request().TossDate.Mode, DateMode::Any);
  editor->close();
}

TEST_F(MaintenanceWindows, AnAreasMaskIsEditedInOneWindowAndStoredOnApply) {
  auto area = FilledArea(dir_.Path() / "ECHO", 1);
  int refilters = 0;
  // The last argument is called when the display mask changes; refilters counts those calls.
  TSrchMaskProperties* editor = EditAreaMask(*area, TAreaMask::Display, nullptr, [&] { ++refilters; });
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Anzeigefilter der Area ECHO"));
  // A second request for the same area and mask returns the open window instead of making another.
  EXPECT_EQ(EditAreaMask(*area, TAreaMask::Display, nullptr), editor);
  ChooseEntry(editor, "Scheme", 1);
  // OK stores the mask in the area settings and triggers the refilter exactly once.
  Click(editor, "OkBtn");
  EXPECT_EQ(refilters, 1);
  // The stored key is decoded against the display defaults; scheme 1 leaves only the Unread test,
  // which must be set.
  const TSearchRequest stored = RequestFromStoredKey(area->Settings().Masks.DisplayMask, DisplayMaskRequest());
  EXPECT_EQ(stored.FlagMask, static_cast<uint32_t>(MailStatus::Unread));
  EXPECT_EQ(stored.FlagValues, static_cast<uint32_t>(MailStatus::Unread));
  // Storing the display mask leaves the maintenance mask at its default.
  EXPECT_EQ(area->Settings().Masks.MaintenanceMask, TAreaMasks::DefaultMaintenanceMask());
  // Frees the closed display editor before the maintenance editor is opened.
  FreeClosedWindows();

  TSrchMaskProperties* mask = EditAreaMask(*area, TAreaMask::Maintenance, nullptr);
  EXPECT_EQ(mask->windowTitle(), QStringLiteral("Löschmaske der Area ECHO"));
  // The maintenance editor starts from the unchanged default maintenance request.
  EXPECT_EQ(mask->Request(), MaintenanceMaskRequest());
  mask->close();
}

TEST_F(MaintenanceWindows, MaintenanceRunsOverTheAreasAndCloses) {
  auto first = FilledArea(dir_.Path() / "FIRST", 3);
  auto second = FilledArea(dir_.Path() / "SECOND", 4);
  TAreaRunWindow* window = TAreaRunWindow::StartMaintenance({first.get(), second.get()}, nullptr);
  EXPECT_EQ(TAreaRunWindow::Current(TAreaRunWindow::TKind::Maintenance), window);
  // Only one maintenance run at a time: a second start returns the running window even for an
  // empty list.
  EXPECT_EQ(TAreaRunWindow::StartMaintenance({}, nullptr), window) << "one at a time";
  QSignalSpy done(window, &TAreaRunWindow::AreaDone);
  QPointer<TAreaRunWindow> alive(window);
  QTRY_COMPARE_WITH_TIMEOUT(window->StatusText(), QStringLiteral("Fertig!"), 20000);
  // The progress bar counts areas, so two areas end at 2, with one AreaDone signal each.
  EXPECT_EQ(Child<QProgressBar>(window, "Progress")->value(), 2);
  EXPECT_EQ(done.count(), 2);
  EXPECT_FALSE(TAreaRunWindow::AnyRunning());
  QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);
  EXPECT_EQ(CountOf(*first), 1);
  EXPECT_EQ(CountOf(*second), 1);
}

TEST_F(MaintenanceWindows, AbbrechenStopsARunWaitingForABusyArea) {
  auto busy = FilledArea(dir_.Path() / "BUSY", 3);
  auto next = FilledArea(dir_.Path() / "NEXT", 3);
  // Locking BUSY before the start makes the run wait for access to its first area.
  ASSERT_TRUE(busy->TryLock(true));
  TAreaRunWindow* window = TAreaRunWindow::StartOptimisation({busy.get(), next.get()}, true, true, nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(window->StatusText(), QStringLiteral("Erwarte Zugriff auf BUSY..."), 10000);
  Click(window, "AbortBtn");
  // Abort is disabled as soon as it is clicked, so it cannot be pressed twice.
  EXPECT_FALSE(Child<QPushButton>(window, "AbortBtn")->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(window->StatusText(), QStringLiteral("Abgebrochen!"), 10000);
  // The lock is released only after the abort is shown, so the run never got access to BUSY.
  busy->Unlock();
  // A stopped optimisation is not followed by maintenance.
  EXPECT_FALSE(TAreaRunWindow::AnyRunning());
  // The run stopped before NEXT, so its three messages remain.
  EXPECT_EQ(CountOf(*next), 3);
  window->close();
}

TEST_F(MaintenanceWindows, OptimisationIsFollowedByMaintenanceWhenAsked) {
  auto area = FilledArea(dir_.Path() / "ECHO", 3);
  QPointer<TAreaRunWindow> optimise = TAreaRunWindow::StartOptimisation({area.get()}, true, false, nullptr);
  // This optimisation window stays hidden; the test follows it through Current and QPointers
  // instead.
  EXPECT_TRUE(optimise->isHidden());
  // The maintenance window appears only after the optimisation has finished.
  QTRY_VERIFY_WITH_TIMEOUT(TAreaRunWindow::Current(TAreaRunWindow::TKind::Maintenance) != nullptr, 20000);
  QPointer<TAreaRunWindow> maintain = TAreaRunWindow::Current(TAreaRunWindow::TKind::Maintenance);
  QTRY_VERIFY_WITH_TIMEOUT(!TAreaRunWindow::AnyRunning(), 20000);
  EXPECT_EQ(CountOf(*area), 1);
  // Both windows delete themselves once no run is active.
  QTRY_VERIFY_WITH_TIMEOUT(optimise.isNull() && maintain.isNull(), 5000);
}

TEST_F(MaintenanceWindows, CopyDialogMovesOnAWorkerAndReportsALockedArea) {
  auto source = FilledArea(dir_.Path() / "SOURCE", 3);
  auto target = FilledArea(dir_.Path() / "TARGET", 1);
  {
    // Indexes 0 and 2 of SOURCE; true selects moving, so the title says "Verschiebe 2
    // Nachrichten".
    TCopyMails dialog(*source, *target, {0, 2}, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Verschiebe 2 Nachrichten"));
    EXPECT_EQ(Child<QLabel>(&dialog, "Question")->text(),
              QStringLiteral("Sollen diese 2 Nachrichten wirklich vom Ordner SOURCE in den Ordner TARGET verschoben "
                             "werden?"));
    // The target is in use: the question comes back and nothing moves.
    ASSERT_TRUE(target->TryLock(false));
    QString text;
    // The box comes when the worker has reported; it is answered from its own loop.
    QObject::connect(&dialog, &TCopyMails::Informing, &dialog, [&text] { AnswerNextBox(&text); });
    dialog.show();
    // OK starts the worker, which fails on the locked target and reports through Informing.
    Click(&dialog, "OkBtn");
    // Waits until the box has been answered and its text taken.
    QTRY_VERIFY_WITH_TIMEOUT(text.contains(QStringLiteral("TARGET")), 10000);
    target->Unlock();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Auf die Area TARGET kann momentan nicht")));
    // After the refusal the dialog is back on its first page, the question, so it can be tried
    // again.
    EXPECT_EQ(dialog.findChild<QStackedWidget*>()->currentIndex(), 0);
    EXPECT_EQ(CountOf(*source), 3);

    QSignalSpy changed(&dialog, &TCopyMails::AreasChanged);
    // The second attempt finds TARGET unlocked, moves both messages and accepts the dialog.
    Click(&dialog, "OkBtn");
    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), static_cast<int>(QDialog::Accepted), 10000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.Outcome().Transferred, 2);
  }
  // Checked after the dialog is destroyed: SOURCE keeps 3 − 2 = 1 and TARGET holds 1 + 2 = 3.
  EXPECT_EQ(CountOf(*source), 1);
  EXPECT_EQ(CountOf(*target), 3);
}
