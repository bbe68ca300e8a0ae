// The mailer window over a real session against our own answering side on
// 127.0.0.1: the log, the remote's name and the status follow the session,
// SessionFinished brings the outcome and the files received; a second poll
// during a session is refused; "Auflegen" ends a session that waits for a
// silent remote; a failed poll says why in the status; Escape hides the
// window; a changed certificate is a warning with both fingerprints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <thread>

#include "FileText.h"
#include "QtApp.h"
#include "TempDir.h"
#include "comm/TcpListener.h"
#include "comm/TlsIdentity.h"
#include "comm/support/TestServer.h"
#include "ui/common/ByteSizeText.h"
#include "ui/common/ConcurrentUpdater.h"
#include "mailer/MailerSites.h"
#include "ui/mailer/CertificateWarning.h"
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

// The log table's rows as "time CODE text" lines.
QString LogText(QWidget& window) {
  auto* log = window.findChild<QTreeWidget*>(QStringLiteral("Log"));
  QString text;
  for (int i = 0; log && i < log->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = log->topLevelItem(i);
    text += row->text(0) + u' ' + row->text(1) + u' ' + row->text(2) + u'\n';
  }
  return text;
}

// A port nobody listens on.
int ClosedPort() {
  TTestServer closed;
  return closed.Port();
}

TEST(MailerWindow, ShowsASessionAndReportsItsEnd) {
  TestApp();
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
  WriteFileText(leaf.Outbound / "139c0412.out", "up");
  WriteFileText(hub.Outbound / "news.txt", std::string(3000, 'n'));
  WriteFileText(hub.Outbound / "139c0063.flo", "^" + (hub.Outbound / "news.txt").string() + "\n");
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
  QString refusal;
  QTimer::singleShot(0, [&refusal] {
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    refusal = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_TRUE(window.RefuseWhileRunning(&window));
  EXPECT_EQ(refusal, QStringLiteral("Mailer ist in Benutzung!"));
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_FALSE(window.Running());
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Completed);
  EXPECT_EQ(Shown(window, "Status"), QStringLiteral("Bereit"));
  EXPECT_EQ(Shown(window, "System"), QStringLiteral("hub"));
  EXPECT_EQ(Shown(window, "Device"), QStringLiteral("TCP/IP"));
  QTRY_VERIFY(LogText(window).contains(QStringLiteral(" DISC ")));
  const QString log = LogText(window);
  EXPECT_TRUE(log.contains(QStringLiteral(" SENT "))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(" DSYS Verbinde mit Loop Hub (2:5020/1042)"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral(" MAKE "))) << "the HOST line says it already";
  // The file went: nothing of it is left, whatever the rate was.
  EXPECT_TRUE(Shown(window, "SendNumbers").startsWith(QStringLiteral("2 Bytes von 2 Bytes, ")))
      << Shown(window, "SendNumbers").toStdString();
  EXPECT_TRUE(Shown(window, "SendNumbers").contains(QStringLiteral(" Bytes/s, ")));
  EXPECT_TRUE(Shown(window, "SendNumbers").endsWith(QStringLiteral(", noch 0 s")));
  EXPECT_FALSE(log.contains(QStringLiteral("secret")));
  EXPECT_FALSE(fs::exists(leaf.Outbound / "139c0412.out"));
  // The file that came is listed with its size once the session is over.
  auto* received = window.findChild<QTreeWidget*>(QStringLiteral("ReceivedFiles"));
  ASSERT_EQ(received->topLevelItemCount(), 1);
  EXPECT_FALSE(received->isHidden());
  EXPECT_EQ(received->topLevelItem(0)->text(0), QStringLiteral("news.txt"));
  EXPECT_EQ(received->topLevelItem(0)->text(1), ByteSizeText(3000));
  EXPECT_FALSE(window.RefuseWhileRunning(&window)) << "no session runs";
}

// "Debuginformationen" writes the device log and the debug trace;
// "Protokolldetails erfassen" puts the protocol's debug lines into the log.
TEST(MailerWindow, DiagnosticsGoWhereTheyAreAskedFor) {
  TestApp();
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
  TMailerWindow window;
  window.Updater().SetInterval(20);
  const fs::path deviceLog = dir.Path() / "device.log", trace = dir.Path() / "debug.log";
  window.SetDiagnosticsFiles(deviceLog, trace);
  for (const char* name : {"DebugInfo", "ProtocolDetails"}) {
    auto* box = window.findChild<QCheckBox*>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked()) << name;
  }
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  TPollOutcome answered;
  std::jthread answer = AnswerOnce(listener, hub, answered);
  bool finished = false;
  QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
  ASSERT_TRUE(window.Poll(leaf, {}, {"Loop Hub", Hub, {}, "INA:127.0.0.1,IBN:" + std::to_string(listener.Port()), {}}));
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Completed);
  QTRY_VERIFY(LogText(window).contains(QStringLiteral(" DISC ")));
  EXPECT_TRUE(LogText(window).contains(QStringLiteral(" DEBG SEND M_"))) << LogText(window).toStdString();
  EXPECT_FALSE(LogText(window).contains(QStringLiteral("secret")));
  ASSERT_TRUE(fs::exists(deviceLog));
  EXPECT_NE(ReadFileText(deviceLog).find("DUMP"), std::string::npos);
  ASSERT_TRUE(fs::exists(trace));
  EXPECT_NE(ReadFileText(trace).find("SEND M_"), std::string::npos);
  EXPECT_EQ(ReadFileText(trace).find("secret"), std::string::npos);
  QTest::keyClick(window.findChild<QCheckBox*>(QStringLiteral("DebugInfo")), Qt::Key_Space);
}

// Polls that fail leave their reason in the status, not "Bereit"; between
// the calls the redial countdown ticks in the status; Escape hides the
// window, whatever the state.
TEST(MailerWindow, AFailedPollSaysWhyAndEscapeHidesTheWindow) {
  TestApp();
  TTempDir dir;
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf);
  const int port = ClosedPort();
  struct Case {
    std::string flags;
    QString status;
  } cases[] = {
      {"INA:127.0.0.1,IBN:" + std::to_string(port),
       QStringLiteral("Fehlgeschlagen: 127.0.0.1:%1 lehnt die Verbindung ab").arg(port)},
      {"INA:no-such-host.invalid,IBN", QStringLiteral("Fehlgeschlagen: Host no-such-host.invalid nicht gefunden")},
      {"V34", QStringLiteral("Fehlgeschlagen: Kein Gerät zugewiesen!")},
  };
  TMailerWindow window;
  window.Updater().SetInterval(20);
  for (const Case& c : cases) {
    bool finished = false;
    QMetaObject::Connection done = QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
    ASSERT_TRUE(window.Poll(leaf, {}, {"Far", Hub, {}, c.flags, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    QObject::disconnect(done);
    EXPECT_TRUE(Shown(window, "Status").startsWith(c.status)) << Shown(window, "Status").toStdString();
    EXPECT_FALSE(LogText(window).contains(QStringLiteral("Ungültige Adresse"))) << LogText(window).toStdString();
  }
  EXPECT_EQ(Shown(window, "Device"), QStringLiteral("?")) << "no device was used for the last one";
  ASSERT_TRUE(window.isVisible());
  // Escape pressed in the log reaches the window.
  QTest::keyClick(window.findChild<QTreeWidget*>(QStringLiteral("Log")), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());

  TCallOptions options;
  options.ReDials = 1;
  options.ReDialWait = std::chrono::seconds(30);
  bool finished = false;
  QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
  ASSERT_TRUE(window.Poll(leaf, options, {"Far", Hub, {}, cases[0].flags, {}}));
  EXPECT_TRUE(window.isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(Shown(window, "Status").startsWith(QStringLiteral("Neuer Wahlversuch in ")), 20000);
  EXPECT_EQ(Shown(window, "Device"), QStringLiteral("TCP/IP"));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.Running()) << "hiding the window leaves the poll running";
  window.HangUp();
  QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Stopped);
}

// A TLS system that shows another certificate than the pinned one: no
// session, and the window warns with both fingerprints one above the
// other, 16 bytes to a line.
TEST(MailerWindow, AChangedCertificateIsAWarningWithBothFingerprints) {
  TestApp();
  TTempDir dir;
  TTlsIdentity identity;
  try {
    identity = EnsureTlsIdentity(dir.Path() / "tls", "2:5020/1042");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no TLS identity can be made here: " << e.what();
  }
  TMailerSetup leaf = SiteSetup(dir.Path() / "leaf", Hub, Leaf), hub = SiteSetup(dir.Path() / "hub", Leaf, Hub);
  TQLTcpListener listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  std::jthread answer([&listener, &identity, hub] {
    TQLTCP device;
    device.SetTls(TTlsContext::Server(identity.Certificate, identity.Key));
    TMailerCall answering(hub, {}, nullptr);
    if (listener.AcceptInto(device, std::chrono::seconds(30))) answering.Answer(device);
  });
  std::string pinned;
  for (int i = 0; i < 32; ++i) pinned += std::string(i ? ":" : "") + "AB";
  TPollTarget target{"Tls Hub", Hub, {}, "INA:127.0.0.1,IBN", {true, listener.Port(), pinned}};
  TMailerWindow window;
  window.Updater().SetInterval(20);
  bool finished = false;
  QObject::connect(&window, &TMailerWindow::SessionFinished, [&] { finished = true; });
  ASSERT_TRUE(window.Poll(leaf, {}, target));
  QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
  ASSERT_EQ(window.LastOutcome().End, TPollEnd::CertificateChanged) << LogText(window).toStdString();
  auto* warning = window.findChild<TCertificateWarning*>();
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(warning->isHidden());
  const QString stored = Shown(window, "StoredFingerprint"), shown = Shown(window, "ShownFingerprint");
  EXPECT_EQ(stored, FingerprintLines(pinned));
  EXPECT_EQ(shown.split(u'\n').size(), 2) << shown.toStdString();
  EXPECT_EQ(shown.split(u'\n')[0].size(), stored.split(u'\n')[0].size()) << "the groups line up";
  EXPECT_EQ(shown, FingerprintLines(window.LastOutcome().Certificate));
  EXPECT_NE(window.LastOutcome().Certificate, pinned);
  EXPECT_TRUE(Shown(window, "Status").startsWith(QStringLiteral("Das Zertifikat von Tls Hub hat sich geändert")));
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("ShownFingerprint"))->font().fixedPitch());
}

// Fingerprints break into lines of 16 bytes with their colons kept; other
// texts stay as they are.
TEST(MailerWindow, FingerprintsBreakIntoLinesOfSixteenBytes) {
  struct Case {
    std::string fingerprint;
    int perLine;
    QString lines;
  } cases[] = {
      {"01:02:03:04:05", 2, QStringLiteral("01:02\n03:04\n05")},
      {"01:02:03:04", 2, QStringLiteral("01:02\n03:04")},
      {"not a fingerprint", 16, QStringLiteral("not a fingerprint")},
      {"", 16, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(FingerprintLines(c.fingerprint, c.perLine), c.lines) << c.fingerprint;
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
  QTRY_VERIFY(LogText(window).contains(QStringLiteral(" CONN ")));
  QTRY_VERIFY(Shown(window, "Status").startsWith(QStringLiteral("Verbunden seit ")));
  window.findChild<QPushButton*>(QStringLiteral("HangUpBtn"))->click();
  QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
  EXPECT_EQ(window.LastOutcome().End, TPollEnd::Stopped);
  EXPECT_EQ(Shown(window, "Status"), QStringLiteral("Vom Benutzer abgebrochen"));
  ::close(peer);
}

}  // namespace
