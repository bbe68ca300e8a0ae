#include "app/DesktopProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/SettingsModel.h"
#include "app/TerminationSignals.h"
#include "app/TossSetup.h"
#include "core/DataLock.h"
#include "core/InstanceLock.h"
#include "ui/main/DesktopNotifier.h"
#include "ui/main/MessageListWindow.h"
#include "ui/main/ScreenshotTour.h"

namespace {
const char* const AlreadyRunningText =
    "Harbinet läuft bereits! Bitte benutzen Sie die bereits laufende Kopie von Harbinet!";
const char* const InstanceErrorText = "Unerwarteter Fehler beim Instanzenprotokoll!";

bool HasDisplay(const TCommandLine& line) {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  for (const auto& arg : line.QtArguments)
    if (arg == "-platform") return true;
  return false;
}

// Both the box and stderr: a start from a terminal or a script sees the
// reason even when nobody looks at the screen.
void Tell(QMessageBox::Icon icon, const QString& text) {
  std::fprintf(stderr, "harbinet: %s\n", text.toUtf8().constData());
  QMessageBox box(icon, QStringLiteral("Harbinet"), text, QMessageBox::Ok);
  box.exec();
}
}  // namespace

int RunDesktopProgram(const TCommandLine& line, const TProfile& profile, const char* argv0) {
  if (!HasDisplay(line)) {
    std::fprintf(stderr,
                 "harbinet: no display (DISPLAY is not set); the headless commands work without one, "
                 "see harbinet --help\n");
    return 1;
  }
  std::vector<std::string> arguments{argv0};
  arguments.insert(arguments.end(), line.QtArguments.begin(), line.QtArguments.end());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  QApplication app(argc, argv.data());
  QApplication::setApplicationName(QStringLiteral("Harbinet"));

  TInstanceLock lock;
  switch (lock.Acquire(profile.LockFile())) {
    case TInstanceLock::TResult::Acquired:
      break;
    case TInstanceLock::TResult::AlreadyRunning:
      Tell(QMessageBox::Information, QString::fromUtf8(AlreadyRunningText));
      return 3;
    case TInstanceLock::TResult::Failed:
      std::fprintf(stderr, "harbinet: %s\n", lock.ErrorText().c_str());
      Tell(QMessageBox::Critical, QString::fromUtf8(InstanceErrorText));
      return 1;
  }

  // The engine's questions reach the user from here on (the configuration
  // asks about unknown area files); after the event loop they are answered
  // "no", so the window's end may wait for its workers.
  TDesktopNotifier notifier;
  TInstalledNotifier installed(notifier);
  TSettingsModel model(profile);
  try {
    model.LoadSettings();
  } catch (const EDataInUse& e) {
    Tell(QMessageBox::Information, QString::fromUtf8(e.what()));
    return 3;
  } catch (const std::exception& e) {
    // The store is not overwritten: a file we could not read may still hold
    // the user's only copy of the configuration.
    Tell(QMessageBox::Critical, QString::fromUtf8(e.what()));
    return 1;
  }

  int status;
  {
    TMessageListWindow window(model.Areas(), model.Uplinks(), model.Registry(), model.Settings());
    window.SetImportSetup([&model] { return std::make_pair(TossConfigFrom(model), TossContextFrom(model)); });
    TTerminationSignals termination([&window] { window.close(); });
    window.show();
    window.SelectArea(model.Areas().FindByName("NETMAIL"));
    if (const char* shots = std::getenv("HARBINET_SCREENSHOT_DIR"))
      RunScreenshotTour(window, model.Areas(), QString::fromLocal8Bit(shots));
    status = app.exec();
    installed.Uninstall();
    window.StoreLayout();
  }
  try {
    model.SaveSettings();
  } catch (const std::exception& e) {
    Tell(QMessageBox::Critical, QString::fromUtf8(e.what()));
    return 1;
  }
  return status;
}
