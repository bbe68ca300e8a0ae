#pragma once
// The program's icon in the system tray while the desktop program runs:
// the unread mail in its tool tip, a menu to show the main window, poll the
// first mailbox, choose closing to the tray and quit, and a desktop
// notification when a toss brings mail addressed to the user or a poll
// fails.
//
// Guarantees:
// - With "close to tray" chosen (Display\CloseToTray) and a tray there,
//   closing the main window from its frame hides it; every other close
//   (the menu's "Beenden", the tray's quit, a termination signal) ends the
//   run as always, also while the window is hidden in the tray. Without a
//   tray nothing is hidden, so the window can always be got back.
// - Notifications go through the tray to the desktop's notification
//   service; without a tray they are only kept as the last one.
// - The tool tip and the menu speak the current language.
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <optional>

class TAreaList;
class TMessageListWindow;
struct TSettings;

struct TTrayNotification {
  QString Title;
  QString Text;
};

class TTrayIcon : public QObject {
  Q_OBJECT
public:
  // Whether the desktop shows a system tray; the real check by default.
  using TTrayCheck = bool (*)();
  // The window, the areas and the settings outlive the icon.
  TTrayIcon(TMessageListWindow& window, const TAreaList& areas, TSettings& settings,
            TTrayCheck trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable);

  QString ToolTip() const { return tray_.toolTip(); }
  // The tray's menu with its texts and states as it shows them now.
  QMenu& Menu();
  const std::optional<TTrayNotification>& LastNotification() const { return last_; }

  // The notifications, also as the import and the mailer window call them.
  void NotifyPersonalMail(int count);
  void NotifyPollFailed(const QString& reason);

  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Notify(const QString& title, const QString& text);
  void RefreshToolTip();
  void RefreshMenu();
  void ShowWindow();

  TMessageListWindow& window_;
  const TAreaList& areas_;
  TSettings& settings_;
  TTrayCheck trayAvailable_;
  QSystemTrayIcon tray_;
  QMenu menu_;
  QAction* show_;
  QAction* poll_;
  QAction* closeToTray_;
  QAction* quit_;
  QTimer refresh_;
  std::optional<TTrayNotification> last_;
  bool forwarding_ = false;  // a close on its way to the hidden window
};
