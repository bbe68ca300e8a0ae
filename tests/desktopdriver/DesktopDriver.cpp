// The desktop program as `harbinet` runs it (signal handling, start, windows,
// end), with a scripted user who brings one state about and then says
// "READY" on standard output. The test then signals the program, or, for
// "quit", the user closes the main window himself.
//
// Usage: desktop_driver HOME STATE [DELAY_MS]
//   question-at-load  a question box while the configuration loads (the
//                     profile has an area file no area names)
//   question          a worker's question box over the main window
//   finished-window   a maintenance the user started has ended; its window waits
//   upkeep-running    the optimisation and maintenance of the start wait for
//                     NETMAIL, which the user holds
//   import-running    an import runs, waiting to store into NETMAIL, which
//                     the user holds
//   export-running    an export runs, waiting to scan NETMAIL, which the
//                     user holds
//   session-running   a poll's session runs (the profile's mailbox names a
//                     peer the test keeps silent)
//   hidden            the main window is hidden, as in the tray
//   quit              the user closes the main window DELAY_MS after it appeared
// At its end the driver prints "ANSWER n" for the worker's question.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "app/ProcessSignals.h"
#include "app/desktop/DesktopProgram.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/Area.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/main/MainCommands.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/AreaRunWindow.h"

namespace {
std::string state;
int delayMs = 0;
bool ready = false;
std::thread worker;
std::atomic<int> answer{-1};
TArea* held = nullptr;

void Ready() {
  ready = true;
  std::printf("READY\n");
  std::fflush(stdout);
}

TMessageListWindow* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<TMessageListWindow*>(w); main && main->isVisible()) return main;
  return nullptr;
}

bool BoxOpen() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }

// Holds the area shown (NETMAIL) as a writer would, so the work that needs it waits.
// It lets go when the program's event loop ends, as a writer finishes.
bool HoldShownArea(TMessageListWindow& main) {
  TArea* area = main.CurrentArea();
  if (!area || !area->TryLock(true)) return false;
  held = area;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { std::exchange(held, nullptr)->Unlock(); });
  return true;
}

// One step of the user; false once the state is there.
bool Step() {
  if (state == "question-at-load") return !BoxOpen();
  TMessageListWindow* main = MainWindow();
  if (!main) return true;
  if (state == "question") {
    if (!worker.joinable())
      worker = std::thread([] { answer = UserNotifier().AskYesNo(u"Frage eines Arbeitsthreads?") ? 1 : 0; });
    return !BoxOpen();
  }
  if (state == "finished-window") {
    static TAreaRunWindow* run = TAreaRunWindow::StartMaintenance({}, main);
    return run->SummaryText().isEmpty();
  }
  if (state == "upkeep-running") {
    if (!held && !HoldShownArea(*main)) return true;
    return !TAreaRunWindow::AnyRunning();
  }
  // The work is started once; the state is there while it still runs,
  // which it does until the program ends, as it waits for NETMAIL.
  if (state == "import-running" || state == "export-running") {
    if (!held) {
      if (!HoldShownArea(*main)) return true;
      main->Action(state == "import-running" ? TMainCommand::AcImport : TMainCommand::AcExport)->trigger();
    }
    return !main->MailWork()->MailRunning();
  }
  if (state == "session-running") {
    static bool polled = false;
    if (!std::exchange(polled, true)) main->Action(TMainCommand::AcPoll)->trigger();
    return !main->MailerWindow() || !main->MailerWindow()->Running();
  }
  if (state == "hidden") {
    main->hide();
    return false;
  }
  QTimer::singleShot(delayMs, main, [main] {
    std::fprintf(stderr, "user closes: %d\n", main->close());
    // Still here ten seconds later: the windows that are open tell why.
    QTimer::singleShot(10000, qApp, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
          std::fprintf(stderr, "open window: %s \"%s\"\n", w->metaObject()->className(),
                       w->windowTitle().toUtf8().constData());
    });
  });
  return false;
}

void Watch() {
  if (ready) return;
  if (!Step()) {
    Ready();
    return;
  }
  QTimer::singleShot(10, Watch);
}
}  // namespace

int main(int argc, char** argv) {
  PrepareProcessSignals();
  if (argc < 3) return 2;
  state = argv[2];
  if (argc > 3) delayMs = std::stoi(argv[3]);
  qAddPreRoutine([] { QMetaObject::invokeMethod(QCoreApplication::instance(), Watch, Qt::QueuedConnection); });
  TCommandLine line;
  line.QtArguments = {"-platform", "offscreen"};
  const std::filesystem::path home = argv[1];
  const int status = RunDesktopProgram(line, TProfile::Locate(home, home / "install"), argv[0]);
  if (worker.joinable()) worker.join();
  std::printf("ANSWER %d\n", answer.load());
  return status;
}
