// The desktop program, run in this process on the offscreen platform: the
// engine's questions reach the user as boxes, from the user-interface
// thread while the configuration loads and from a worker while the window
// runs, and the answers come back.
#include "app/desktop/DesktopProgram.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <thread>

#include "TempDir.h"
#include "app/SettingsModel.h"
#include "core/UserNotifier.h"

namespace fs = std::filesystem;

namespace {

const QString UnlistedQuestion =
    QString::fromUtf8("Soll die Area \"Other\" hinzugefügt werden? ACHTUNG: Falls die Area nicht von Ihrer "
                      "Default-Verbindung bezogen wird, müssen Sie anschließend noch die Verbindung korrigieren!");
const QString WorkerQuestion = QStringLiteral("Frage eines Arbeitsthreads?");

// Plays the user from inside the program's event loops: answers every box
// "Yes"; once the main window is up, a worker asks a question; when that
// is answered, the window is closed. The program's QApplication starts it.
struct TUser {
  QStringList Boxes;
  std::thread Worker;
  std::atomic<int> WorkerAnswer{-1};
} user;

QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("MainForm") && w->isVisible()) return w;
  return nullptr;
}

void Step() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    user.Boxes << box->text();
    box->button(QMessageBox::Yes)->click();
  } else if (QWidget* window = MainWindow()) {
    if (!user.Worker.joinable()) {
      user.Worker = std::thread([] { user.WorkerAnswer = UserNotifier().AskYesNo(WorkerQuestion.toStdU16String()); });
    } else if (user.WorkerAnswer >= 0) {
      window->close();
      return;
    }
  }
  QTimer::singleShot(10, Step);
}

TEST(DesktopQuestions, ReachTheUserFromTheUserInterfaceThreadAndFromWorkers) {
  TTempDir home;
  fs::create_directories(home.Path() / "Msgbase");
  std::ofstream(home.Path() / "Msgbase" / "Other.PackedBody");
  qAddPreRoutine([] { QMetaObject::invokeMethod(QCoreApplication::instance(), Step, Qt::QueuedConnection); });

  TCommandLine line;
  line.QtArguments = {"-platform", "offscreen"};
  const TProfile profile = TProfile::Locate(home.Path(), home.Path() / "install");
  int status = RunDesktopProgram(line, profile, "harbinet");
  if (user.Worker.joinable()) user.Worker.join();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(user.Boxes, QStringList({UnlistedQuestion, WorkerQuestion}));
  EXPECT_EQ(user.WorkerAnswer, 1);
  // The "Yes" to the area question took the area into the stored
  // configuration.
  TSettingsModel stored(profile);
  stored.LoadSettings();
  EXPECT_NE(stored.Areas().FindByName("Other"), nullptr);
  // The program's notifier is gone with the program; the default is back.
  EXPECT_FALSE(UserNotifier().AskYesNo(u"Noch jemand da?"));
}

}  // namespace
