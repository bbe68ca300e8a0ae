// The export window over a real export: counters, report and caption of the
// run, "Schliessen" hiding the window, and the texts following the language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ExportProfile.h"
#include "LanguageTestHelpers.h"
#include "QtApp.h"
#include "ui/tosser/ExportWindow.h"

namespace {

using namespace exporttest;

QString Shown(QWidget* window, const char* name) {
  auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

TEST(ExportWindow, ShowsTheRunsCountersAndReportAndHidesOnClose) {
  TestApp();
  TExportProfile p;
  p.WriteUnsent("ECHO", "first");
  p.WriteUnsent("ECHO", "second");
  p.WriteUnsent("NETMAIL", "private");
  TExportWindow window;
  std::vector<TArea*> stored;
  QObject::connect(&window, &TExportWindow::AreaChanged, [&](TArea* area) { stored.push_back(area); });
  bool finished = false;
  QObject::connect(&window, &TExportWindow::ExportFinished, [&] { finished = true; });
  window.StartExport(p.ExportConfig, p.ExportContext());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.Running());
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_FALSE(window.Running());

  EXPECT_EQ(window.windowTitle(), QStringLiteral("Export - Fertig"));
  EXPECT_EQ(Shown(&window, "EchoMail"), QStringLiteral("2"));
  EXPECT_EQ(Shown(&window, "NetMail"), QStringLiteral("1"));
  EXPECT_EQ(Shown(&window, "CrashMail"), QStringLiteral("Keine"));
  EXPECT_EQ(Shown(&window, "AllMail"), QStringLiteral("3"));
  auto* report = window.findChild<QListWidget*>(QStringLiteral("ResList"));
  ASSERT_NE(report, nullptr);
  ASSERT_GT(report->count(), 3);
  EXPECT_TRUE(report->item(0)->text().endsWith(QStringLiteral("Beginne Export")));
  EXPECT_TRUE(report->item(report->count() - 1)->text().endsWith(QStringLiteral("Export beendet")));
  // The report message went to REPORT, which the main window refreshes.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], p.Areas.FindByName("REPORT"));

  // A second run starts with its own report.
  p.WriteUnsent("NETMAIL", "again");
  finished = false;
  window.StartExport(p.ExportConfig, p.ExportContext());
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_TRUE(report->item(0)->text().endsWith(QStringLiteral("Beginne Export")));
  EXPECT_EQ(Shown(&window, "EchoMail"), QStringLiteral("Keine"));
  EXPECT_EQ(Shown(&window, "AllMail"), QStringLiteral("1"));

  auto* close = window.findChild<QPushButton*>(QStringLiteral("AbortBtn"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Schliessen"));
  close->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_GT(report->count(), 0) << "hiding keeps the report";
}

TEST(ExportWindow, FollowsTheLanguage) {
  TestApp();
  TBuiltInLanguageAtEnd builtIn;
  TExportWindow window;
  const QStringList german = ShownTexts(&window);
  SwitchLanguage(MarkedLanguage(&window));
  EXPECT_EQ(UnmarkedTexts(&window), QStringList());

  SwitchLanguage(Language(
      "[TExportForm]\n"
      "MSG_FormCaption=Export - %s\n"
      "MSG_Done=Done\n"
      "MSG_NONE=None\n"
      "AllMailLabel_Caption=Total:\n"
      "AbortBtn_Caption=Close\n"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Export - Done"));
  EXPECT_EQ(Shown(&window, "EchoMail"), QStringLiteral("None"));
  EXPECT_TRUE(ShownTexts(&window).contains(QStringLiteral("Total:")));
  EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("AbortBtn"))->text(), QStringLiteral("Close"));
  SwitchLanguage(nullptr);
  EXPECT_EQ(ShownTexts(&window), german);
}

}  // namespace
