#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <chrono>

#include "QtApp.h"
#include "tosser/TossFixture.h"
#include "ui/tosser/ImportWindow.h"

namespace {

using namespace tosstest;

template <class T>
T* Child(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

bool WaitFor(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(ImportWindow, ShowsCountersReportAndPersonalMailAndCreatesAreasOnItsThread) {
  TestApp();
  TTossProfile p;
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

}  // namespace
