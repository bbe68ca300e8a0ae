#include "app/desktop/DesktopProgram.h"


#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/desktop/AutoProcesses.h"
#include "core/UserNotifier.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/desktop/DesktopWindows.h"
#include "app/desktop/DisplayProbe.h"
#include "app/LanguageChoice.h"
#include "app/SettingsModel.h"
#include "app/desktop/TerminationSignals.h"
#include "app/desktop/TrayIcon.h"
#include "app/TossSetup.h"
#include "core/DataLock.h"
#include "core/InstanceLock.h"
#include "ui/areamgr/AddLinkAssistant.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/ScreenshotTour.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/settings/SettingsDialog.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NoDisplay", u"keine Anzeige (DISPLAY ist nicht gesetzt oder nicht erreichbar); die Befehle ohne "
                      u"Anzeige arbeiten ohne sie, siehe harbinet --help"},
    {"MSG_AlreadyRunning", u"Harbinet läuft bereits! Bitte benutzen Sie die bereits laufende Kopie von Harbinet!"},
    {"MSG_InstanceError", u"Unerwarteter Fehler beim Instanzenprotokoll!"},
    {"MSG_OK", u"OK"},
};
const TsmlMsgLangRes Messages("TDesktopProgram", Texts);

// Both the box and stderr: a start from a terminal or a script sees the
// reason even when nobody looks at the screen.
void Tell(QMessageBox::Icon icon, const std::u16string& text) {
  std::fprintf(stderr, "harbinet: %s\n", Utf16ToUtf8(text).c_str());
  QMessageBox box(icon, QStringLiteral("Harbinet"), QString::fromStdU16String(text), QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QString::fromStdU16String(Messages.Msg("MSG_OK")));
  box.exec();
}

// A termination signal ends the run whatever waits: every open modal window
// is closed as its "Abbrechen"/"Nein" would close it, the optimisation and
// maintenance stop before their next area, and every event loop returns.
// Not quit(): Qt lets a window refuse that. The windows' own ends stop an
// import, an export, a session or a nodelist update at its next safe point.
void EndOnSignal() {
  TAreaRunWindow::StopAll();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isModal()) w->close();
  QCoreApplication::exit(0);
}

// The installed theme's icon, else the one built in.
QIcon ProgramIcon() {
  QIcon builtIn;
  for (int size : {16, 32, 48, 64, 128, 256})
    builtIn.addFile(QStringLiteral(":/icons/net.harbinet.Harbinet-%1.png").arg(size), QSize(size, size));
  return QIcon::fromTheme(QStringLiteral("net.harbinet.Harbinet"), builtIn);
}
}  // namespace

int RunDesktopProgram(const TCommandLine& line, const TProfile& profile, const char* argv0) {
  if (!DisplayReachable(line.QtArguments)) {
    std::fprintf(stderr, "harbinet: %s\n", ConsoleText(Messages, "MSG_NoDisplay").c_str());
    return ExitFailed;
  }
  std::vector<std::string> arguments{argv0};
  arguments.insert(arguments.end(), line.QtArguments.begin(), line.QtArguments.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  QApplication app(argc, argv.data());
  QApplication::setApplicationName(QStringLiteral("Harbinet"));
  QApplication::setApplicationVersion(QStringLiteral(HARBINET_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("net.harbinet.Harbinet"));
  QApplication::setWindowIcon(ProgramIcon());
  // From here on a termination signal ends the run through its normal
  // end, whatever window waits (EndOnSignal); one that comes while the
  // configuration still loads ends the run as soon as it is loaded.
  TDesktopNotifier notifier;
  bool terminating = false;
  TTerminationSignals termination([&terminating, &notifier] {
    terminating = true;
    notifier.Close();
    EndOnSignal();
  });

  TInstanceLock desktopLock, lock;
  for (auto [held, file] : {std::pair{&desktopLock, profile.DesktopLockFile()}, {&lock, profile.LockFile()}}) {
    switch (held->Acquire(file)) {
      case TInstanceLock::TResult::Acquired:
        break;
      case TInstanceLock::TResult::AlreadyRunning:
        Tell(QMessageBox::Information, Messages.Msg("MSG_AlreadyRunning"));
        return ExitRunning;
      case TInstanceLock::TResult::Failed:
        std::fprintf(stderr, "harbinet: %s\n", held->ErrorText().c_str());
        Tell(QMessageBox::Critical, Messages.Msg("MSG_InstanceError"));
        return ExitFailed;
    }
  }

  // The engine's questions reach the user from here on (the configuration
  // asks about unknown area files); after the event loop they are answered
  // "no", so the window's end may wait for its workers.
  TInstalledNotifier installed(notifier);
  TSettingsModel model(profile);
  try {
    StoreFirstLanguage(profile);
    model.LoadSettings();
  } catch (const EDataInUse& e) {
    Tell(QMessageBox::Information, DataInUseText(e));
    return ExitRunning;
  } catch (const std::exception& e) {
    // The store is not overwritten: a file we could not read may still hold
    // the user's only copy of the configuration.
    Tell(QMessageBox::Critical, Utf8ToUtf16(e.what()));
    return ExitFailed;
  }

  int status = 0;
  {
    TDesktopWindows windows(model);
    TMessageListWindow& window = windows.Window();
    window.SetImportSetup([&model] { return std::make_pair(TossConfigFrom(model), TossContextFrom(model)); });
    TTrayIcon tray(window, model.Areas(), model.Settings());
    // The main window's close ends the run, also when it comes before the
    // event loop runs; Qt's own quit on the last closed window would be lost
    // then, and another window could refuse it.
    QApplication::setQuitOnLastWindowClosed(false);
    bool closed = false;
    QObject::connect(&window, &TMessageListWindow::Closed, &window, [&closed] {
      closed = true;
      QCoreApplication::exit(0);
    });
    std::vector<TArea*> areas;
    for (int i = 0; i < model.Areas().Count(); ++i) areas.push_back(model.Areas().Item(i));
    const TSettings& settings = model.Settings();
    if (!terminating) {
      const char* shots = std::getenv("HARBINET_SCREENSHOT_DIR");
      // The pictures show the profile as it is; a new user is guided otherwise.
      windows.Show(!shots);
      if (shots)
        RunScreenshotTour({window, model.Areas(), windows.SettingsDialog(),
                           [&windows] { return windows.OpenAddLinkAssistant(&windows.Window()); },
                           [&tray] { return &tray.Menu(); },
                           [&tray] {
                             tray.NotifyPersonalMail(3);
                             return std::make_pair(tray.LastNotification()->Title, tray.LastNotification()->Text);
                           }},
                          QString::fromLocal8Bit(shots));
      if (!shots) StartUpkeepAtStart(areas, settings.OptimizeChoice(), settings.MaintainChoice(), &window);
      // Due auto-send jobs go out once the window is up; a failure is shown.
      if (!shots) QTimer::singleShot(0, &window, [&windows] { windows.SendDueJobs(); });
      if (!closed) status = app.exec();
    }
    // A signal ends the program without new runs; running ones stop before
    // their next area. Either way the end waits for the runs, not their windows.
    if (!terminating) RunUpkeepAtEnd(areas, settings.OptimizeChoice(), settings.MaintainChoice(), &window);
    WaitForUpkeep();
    installed.Uninstall();
    window.StoreLayout();
  }
  try {
    model.SaveSettings();
  } catch (const std::exception& e) {
    Tell(QMessageBox::Critical, Utf8ToUtf16(e.what()));
    return ExitFailed;
  }
  return status;
}
