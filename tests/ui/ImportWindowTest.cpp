/*
 * Tests TImportWindow, which tosses packets while showing counters, a report list and a list of
 * mail to the sysop, and reports new or changed areas through AreaChanged. Packets are built with
 * TTossProfile and the import is started with StartImport. Results are checked only after WaitFor
 * has kept the Qt event loop turning, since the window learns of them through events. Other tests
 * cover destroying the window during an import and switching languages, where a run's own caption
 * and report lines keep their text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <chrono>

#include "LanguageTestHelpers.h"
#include "QtApp.h"
#include "tosser/TossFixture.h"
#include "ui/tosser/ImportWindow.h"

namespace {

using namespace tosstest;

// Looks a child up by object name; when it is missing, reports a non-fatal failure naming it and
// returns nullptr.
template <class T>
T* Child(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Polls done, processing events for up to 20 ms per round, until it holds or 30 seconds pass. It
// returns done() once more, so a timeout fails the caller's ASSERT.
bool WaitFor(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(ImportWindow, ShowsCountersReportAndPersonalMailAndCreatesAreasOnItsThread) {
  TestApp();
  TTossProfile p;
  // Every address maps to uplink 0, so the unknown echo NEW.AREA is created during the toss.
  p.FindUplink = [](const TFidoAddr&) { return 0; };
  p.WritePacket("a.pkt", {Echo("NEW.AREA", 1), Netmail("Test Point", 2)});
  std::vector<TArea*> stored;
  {
    TImportWindow window;
    QObject::connect(&window, &TImportWindow::AreaChanged, [&](TArea* area) { stored.push_back(area); });
    bool finished = false;
    QObject::connect(&window, &TImportWindow::ImportFinished, [&] { finished = true; });
    window.StartImport(p.Config, p.Context());
    ASSERT_TRUE(WaitFor([&] { return finished && !window.Running(); }));
    // Three AreaChanged signals: the new area, NETMAIL and REPORT. The counters then read 1
    // packet, 2 tossed and 2 written.
    ASSERT_TRUE(WaitFor([&] { return stored.size() == 3; }));  // new area, NETMAIL, REPORT
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import - Fertig"));
    EXPECT_EQ(Child<QLabel>(&window, "CntPkts")->text(), QStringLiteral("1"));
    EXPECT_EQ(Child<QLabel>(&window, "Tossed")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(&window, "Written")->text(), QStringLiteral("2"));
    EXPECT_TRUE(Child<QPushButton>(&window, "CloseBtn")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(&window, "AbortBtn")->isVisible());
    auto* report = Child<QListWidget>(&window, "Report");
    ASSERT_GT(report->count(), 2);
    EXPECT_TRUE(report->item(report->count() - 1)->text().endsWith(QStringLiteral("Import beendet")));
    auto* toSysop = Child<QListWidget>(&window, "ToSysop");
    ASSERT_EQ(toSysop->count(), 1);
    EXPECT_TRUE(toSysop->item(0)->text().startsWith(QStringLiteral("NETMAIL: Ann Sender(2:5020/1)")));
  }
  EXPECT_NE(p.Areas.FindByName("NEW.AREA"), nullptr);
  EXPECT_EQ(p.CountIn("NEW.AREA"), 1u);
}

// Twenty packets, each with one message to its own new area. The window is destroyed right after
// StartImport. Each message must end up either stored in its area or still waiting in its packet
// in the inbound, so stored plus left is exactly 20.
TEST(ImportWindow, ClosingDuringAnImportAbortsItAndStillStoresWhatWasRead) {
  TestApp();
  TTossProfile p;
  p.FindUplink = [](const TFidoAddr&) { return 0; };
  for (int k = 0; k < 20; ++k) p.WritePacket("p" + std::to_string(k) + ".pkt", {Echo("NEW" + std::to_string(k), k)});
  {
    TImportWindow window;
    window.StartImport(p.Config, p.Context());
  }
  size_t stored = 0, left = 0;
  for (int k = 0; k < 20; ++k) {
    stored += p.Areas.FindByName("NEW" + std::to_string(k)) ? p.CountIn("NEW" + std::to_string(k)) : 0;
    left += fs::exists(p.Inbound / ("p" + std::to_string(k) + ".pkt"));
  }
  EXPECT_EQ(stored + left, 20u);
}

// The label of a counter: the form's label whose buddy is the counter.
QLabel* LabelOf(QWidget* window, const QString& counter) {
  // Form labels carry no object name of their own, so the label is found through its buddy; when
  // none matches, the test fails.
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->buddy() && label->buddy()->objectName() == counter) return label;
  ADD_FAILURE() << counter.toStdString();
  return nullptr;
}

TEST(ImportWindow, FollowsTheLanguageAndKeepsWhatARunWrote) {
  TestApp();
  TBuiltInLanguageAtEnd builtIn;
  TImportWindow window;
  auto* cntPkts = Child<QLabel>(&window, "CntPkts");
  auto* report = Child<QListWidget>(&window, "Report");
  const QStringList german = ShownTexts(&window);
  SwitchLanguage(MarkedLanguage(&window));
  EXPECT_EQ(UnmarkedTexts(&window), QStringList());

  // MSG_CaptionPrefix gets MSG_Done for %s, so an idle window's title reads "Import - Done".
  const auto english = Language(
      "[TImportWindow]\n"
      "MSG_CaptionPrefix=Import - %s\n"
      "MSG_Done=Done\n"
      "MSG_NONE=None\n"
      "CntPktsLabel_Caption=Packets:\n"
      "CloseBtn_Caption=Close\n");
  SwitchLanguage(english);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Import - Done"));
  EXPECT_EQ(LabelOf(&window, "CntPkts")->text(), QStringLiteral("Packets:"));
  EXPECT_EQ(Child<QPushButton>(&window, "CloseBtn")->text(), QStringLiteral("Close"));
  SwitchLanguage(nullptr);
  EXPECT_EQ(ShownTexts(&window), german);

  // A run's caption and report lines are its own; counters it has not
  // filled yet follow the language.
  window.TossStarted();
  // A running toss's caption and report lines keep their text across a language switch. CntPkts,
  // not filled yet, follows the language and shows MSG_NONE.
  window.SetCaption(u"Import - Tosse Packet a.pkt ...");
  window.AddReportLine(u"Beginne Import");
  ASSERT_TRUE(WaitFor([&] { return report->count() == 1; }));
  SwitchLanguage(english);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Import - Tosse Packet a.pkt ..."));
  EXPECT_EQ(cntPkts->text(), QStringLiteral("None"));
  EXPECT_EQ(report->item(0)->text(), QStringLiteral("Beginne Import"));

  TTossCounters counters;
  counters.Packets = 3;
  // The counter reaches the label only through event processing, hence WaitFor. After the run
  // ends, the title follows the language again ("Import - Fertig"), while the counter and report
  // lines keep what the run wrote.
  window.TossFinished(counters);
  ASSERT_TRUE(WaitFor([&] { return cntPkts->text() == QStringLiteral("3"); }));
  SwitchLanguage(nullptr);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Import - Fertig"));
  EXPECT_EQ(cntPkts->text(), QStringLiteral("3"));
  EXPECT_EQ(report->item(0)->text(), QStringLiteral("Beginne Import"));
}

}  // namespace
