// The mailer window over a real session against our own answering side on
// 127.0.0.1: the log, the remote's name and the status follow the session,
// SessionFinished brings the outcome; a second poll during a session is
// refused; "Auflegen" ends a session that waits for a silent remote.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "FileText.h"
#include "QtApp.h"
#include "TempDir.h"
#include "comm/TcpListener.h"
#include "comm/support/TestServer.h"
#include "ui/common/ConcurrentUpdater.h"
#include "mailer/MailerSites.h"
#include "ui/mailer/MailerWindow.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Leaf{2, 5020, 99, 0};

QString Shown(QWidget& window, const char* name) {
  auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

TEST(MailerWindow, ShowsASessionAndReportsItsEnd) {
  TestApp();
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
  WriteFileText(leaf.Outbound / "139c0412.out", "up");
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub, answered);
  TMailerWindow window;
  window.Updater().SetInterval(20);
  bool finished = false;
  QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
  const TPollTarget target{"Loop Hub", Hub, {}, "INA:127.0.0.1,IBN:" + std::to_string(listener.Port()), {}};
  ASSERT_TRUE(window.Poll(leaf, {}, target));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Harbinet Mailer"));
  EXPECT_TRUE(Shown(window, "Status").startsWith(QStringLiteral("Verbindung mit Loop Hub (2:5020/1042)")));
  EXPECT_FALSE(window.Poll(leaf, {}, target)) << "one session at a time";
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_FALSE(window.Running());
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Completed);
  EXPECT_EQ(Shown(window, "Status"), QStringLiteral("Bereit"));
  EXPECT_EQ(Shown(window, "System"), QStringLiteral("hub"));
  EXPECT_EQ(Shown(window, "Device"), QStringLiteral("TCP/IP"));
  QTRY_VERIFY(window.findChild<QPlainTextEdit*>(QStringLiteral("Log"))->toPlainText().contains(QStringLiteral(" DISC ")));
  const QString log = window.findChild<QPlainTextEdit*>(QStringLiteral("Log"))->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral(" SENT "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(" DSYS Verbinde mit Loop Hub (2:5020/1042)"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral(" MAKE "))) << "the HOST line says it already";
  // The file went: nothing of it is left, whatever the rate was.
  EXPECT_TRUE(Shown(window, "SendNumbers").startsWith(QStringLiteral("2 von 2 Bytes, ")));
  EXPECT_TRUE(Shown(window, "SendNumbers").endsWith(QStringLiteral(", noch 0 s")));
  EXPECT_FALSE(log.contains(QStringLiteral("secret")));
  EXPECT_FALSE(fs::exists(leaf.Outbound / "139c0412.out"));
}

TEST(MailerWindow, HangUpEndsASessionWithASilentRemote) {
  TestApp();
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  TTestServer silent;
  ASSERT_TRUE(silent.Ok());
  TMailerWindow window;
  bool finished = false;
  QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
  ASSERT_TRUE(window.Poll(leaf, {}, {"Silent", Hub, {}, "INA:127.0.0.1,IBN:" + std::to_string(silent.Port()), {}}));
  const int peer = silent.Accept();
  ASSERT_GE(peer, 0);
  QTRY_VERIFY(window.findChild<QPlainTextEdit*>(QStringLiteral("Log"))->toPlainText().contains(QStringLiteral(" CONN ")));
  window.findChild<QPushButton*>(QStringLiteral("HangUpBtn"))->click();
  QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Stopped);
  ::close(peer);
}

}  // namespace
