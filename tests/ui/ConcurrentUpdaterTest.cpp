// Widget changes queued by worker threads reach the widgets on the
// user-interface thread at the updater's interval.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <thread>

#include "QtApp.h"
#include "ui/common/ConcurrentUpdater.h"

namespace {

// The worker queues several label texts, memo lines, a bar change with -1 for minimum and maximum,
// hiding the panel, and finally a callback. Once that callback has run, the test expects every
// earlier change to be visible: the last label text wins and the bar's range is kept at 0 to 100.
TEST(ConcurrentUpdaterWidgets, WorkersChangeWidgetsAtTheInterval) {
  TestApp();
  TConcurrentUpdater updater;
  updater.SetInterval(20);
  QLabel label;
  QPlainTextEdit memo;
  QProgressBar bar;
  bar.setRange(0, 100);
  bar.setValue(10);
  QWidget panel;
  panel.show();
  bool called = false;
  std::jthread worker([&] {
    for (const char* text : {"1", "2", "3"}) updater.UpdateLabel(&label, text);
    for (const char* line : {"one", "two", "three"}) updater.AddMemoLine(&memo, line);
    updater.UpdateProgressBar(&bar, -1, 50, -1);
    updater.SetVisible(&panel, false);
    updater.Exec([&] { called = true; });
  });
  worker.join();
  // The worker has finished, yet nothing has been applied until the interval passes on this
  // thread.
  EXPECT_EQ(label.text(), "") << "nothing runs before the interval";
  ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
  EXPECT_EQ(label.text(), "3");
  EXPECT_EQ(memo.toPlainText(), "one\ntwo\nthree");
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(bar.value(), 50);
  EXPECT_FALSE(panel.isVisible());
}

// The label is deleted while its text is still queued; the later callback must still run.
TEST(ConcurrentUpdaterWidgets, AWidgetGoneBeforeItsJobIsLeftAlone) {
  TestApp();
  TConcurrentUpdater updater;
  updater.SetInterval(20);
  auto* label = new QLabel;
  updater.UpdateLabel(label, "late");
  delete label;
  bool called = false;
  updater.Exec([&] { called = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return called; }, 5000));
}

}  // namespace
