// The nodelist processing window: a forced update compiles the index, shows
// its stamped report and posts it; while the import holds the inbound it
// waits, and "Abbrechen" or the window's end stops it there. In automatic
// mode the timer's looks take lists from wherever they were placed.
#include "ui/nodelist/ListProcessingWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <chrono>

#include "FileText.h"
#include "TempDir.h"
#include "UiTestHelpers.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "nodelist/NodelistFixtures.h"
#include "nodelist/NodelistLookup.h"
#include "tosser/InboundLock.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"

namespace {
namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class ListProcessingWindow : public ::testing::Test {
protected:
  ListProcessingWindow() {
    TestApp();
    for (const fs::path& d : {inbound, lists, index, filebase, base}) fs::create_directories(d);
    areas.Load(TWinRegistry(), base, 0, 2);
    TWinRegistry store;
    ApplyPackerUpgrades(packers, store);
    WriteFileText(lists / "NODELIST.001",
                  MakeList(1, {"Zone,2,Europe,Here,Zone_Sysop,-Unpublished-,300,CM",
                               "Host,5020,Net_5020,Moscow,Host_Sysop,-Unpublished-,300,CM"}));
  }
  TListUpdateStepConfig Config() {
    TListUpdateStepConfig config;
    TListInfo nodelist("NODELIST", "NODEDIFF", 2);
    nodelist.ArcList = "NODELIST.Z??";
    config.Update = {{{nodelist}, {}}, inbound, lists, index, filebase};
    config.Packers = &packers;
    config.Areas = &areas;
    return config;
  }
  int IndexCount() {
    TNodelistLookup reader;
    reader.SetIndexDirectory(index);
    return reader.Count();
  }

  TTempDir dir;
  fs::path inbound = dir.Path() / "in", lists = dir.Path() / "lists", index = dir.Path() / "index",
           filebase = dir.Path() / "files", base = dir.Path() / "base";
  TAreaList areas;
  TPckList packers;
};

TEST_F(ListProcessingWindow, CompilesEvenWithoutNewsShowsTheStampedReportAndPostsIt) {
  packertest::WriteZip(inbound / "NODELIST.Z02",
                       {{"NODELIST.002", MakeList(2, {"Zone,2,Europe,Here,Zone_Sysop,-Unpublished-,300,CM"})}});
  TProcWin window([this] { return Config(); });
  std::vector<TArea*> stored;
  QObject::connect(&window, &TProcWin::AreaChanged, [&](TArea* area) { stored.push_back(area); });
  window.BeginProcessing();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.Running());
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(window.StatusText(), QStringLiteral("Die Node- und Pointlisten wurden aktualisiert!"));
  EXPECT_TRUE(Child<QPushButton>(&window, "CloseBtn")->isVisible());
  EXPECT_FALSE(Child<QPushButton>(&window, "AbortBtn")->isVisible());
  const QStringList report = window.ReportLines();
  ASSERT_FALSE(report.isEmpty());
  EXPECT_TRUE(report.front().contains(QStringLiteral("Decompressed"))) << report.front().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ")).match(report.front()).hasMatch())
      << report.front().toStdString();
  EXPECT_FALSE(fs::exists(inbound / "NODELIST.Z02"));
  EXPECT_EQ(IndexCount(), 1);
  ASSERT_TRUE(WaitFor([&] { return !stored.empty(); }));
  TArea* reportArea = areas.FindByName("REPORT");
  ASSERT_NE(reportArea, nullptr);
  EXPECT_EQ(stored.back(), reportArea);

  // Nothing new: the command still compiles and says so.
  fs::remove_all(index);
  window.BeginProcessing();
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(window.StatusText(), QStringLiteral("Die Node- und Pointlisten wurden aktualisiert!"));
  EXPECT_EQ(IndexCount(), 1);
}

TEST_F(ListProcessingWindow, WaitsForTheImportAndCanBeCancelledMeanwhile) {
  std::unique_lock importRuns(InboundMutex());
  TProcWin window([this] { return Config(); });
  window.BeginProcessing();
  ASSERT_TRUE(WaitFor([&] { return window.StatusText() == QStringLiteral("Warte auf das Ende des Imports ..."); }));
  window.BeginProcessing();  // asked again while it runs: nothing new starts
  Click(&window, "AbortBtn");
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(window.StatusText(), QStringLiteral("Abgebrochen!"));
  EXPECT_EQ(IndexCount(), 0);

  // Once the import has ended, the update runs.
  window.BeginProcessing();
  importRuns.unlock();
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(IndexCount(), 2);
}

TEST_F(ListProcessingWindow, TheWindowsEndStopsAWaitingUpdate) {
  std::unique_lock importRuns(InboundMutex());
  auto window = std::make_unique<TProcWin>([this] { return Config(); });
  window->BeginProcessing();
  ASSERT_TRUE(WaitFor([&] { return window->StatusText() == QStringLiteral("Warte auf das Ende des Imports ..."); }));
  // Closing hides the window and leaves the update running.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->Running());
  window.reset();
  importRuns.unlock();
  EXPECT_EQ(IndexCount(), 0);
}

TEST_F(ListProcessingWindow, InAutomaticModeTheTimerTakesListsPlacedAnywhereWithoutShowingItself) {
  bool automatic = true, mailerBusy = false;
  TProcWin window([this] { return Config(); });
  QStringList news;
  QObject::connect(&window, &TProcWin::ListsUpdated, [&](const QString& text) { news << text; });
  // At start: the list archive the user placed in the list directory is
  // taken, without an import.
  packertest::WriteZip(lists / "NODELIST.Z02",
                       {{"NODELIST.002", MakeList(2, {"Zone,2,Europe,Here,Zone_Sysop,-Unpublished-,300,CM"})}});
  window.StartAutomatic({[&] { return automatic; }, [&] { return mailerBusy; }});
  EXPECT_TRUE(window.Running());
  EXPECT_FALSE(window.isVisible());
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(IndexCount(), 1);
  EXPECT_EQ(news, QStringList{QStringLiteral("Die Node- und Pointlisten wurden aktualisiert!")});
  const QStringList report = window.ReportLines();
  ASSERT_FALSE(report.isEmpty());

  // Nothing new: the look changes nothing and keeps the last report.
  window.Tick();
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_EQ(window.ReportLines(), report);
  EXPECT_EQ(news.size(), 1);

  // Manual mode, or a mailer session: no look at all.
  packertest::WriteZip(inbound / "NODELIST.Z09",
                       {{"NODELIST.009", MakeList(9, {"Zone,2,Europe,Here,Zone_Sysop,-Unpublished-,300,CM",
                                                      "Host,5020,Net_5020,Moscow,Host_Sysop,-Unpublished-,300,CM"})}});
  for (const auto& [on, busy] : {std::pair{false, false}, std::pair{true, true}}) {
    automatic = on;
    mailerBusy = busy;
    window.Tick();
    EXPECT_FALSE(window.Running()) << on << busy;
  }
  // An import holds the inbound: the look gives way at once, the next one
  // takes the archive.
  automatic = true;
  mailerBusy = false;
  {
    std::unique_lock importRuns(InboundMutex());
    window.Tick();
    ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
    EXPECT_TRUE(fs::exists(inbound / "NODELIST.Z09"));
  }
  window.Tick();
  ASSERT_TRUE(WaitFor([&] { return !window.Running(); }));
  EXPECT_FALSE(fs::exists(inbound / "NODELIST.Z09"));
  EXPECT_EQ(IndexCount(), 2);
  EXPECT_NE(window.ReportLines(), report);
  EXPECT_FALSE(window.isVisible());
}
}  // namespace
