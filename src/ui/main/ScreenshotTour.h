#pragma once
// Pictures of the main window in its main states (its outbound view too),
// of the message editor with a reply, of the export window after an export
// of the profile's waiting mail, of the nodelist lookup with the systems
// whose names hold "bbs 12", of the mailer window while connected and after a
// session (against our own answering side on 127.0.0.1, in a directory of
// its own), of the echo area manager, of the nodelist processing window, of
// the search assistant with the hits of a search over every area, of the
// hatch assistant's pages up to the one that would hatch, of every page of
// the settings window and of the first auto-send job's window on both
// pages, and
// of the add-link assistant's pages up to the one that would make the
// uplink, of the uudecode window, the text export dialog and the area list
// dialogs (calibration, list type, list file, new area), of the contacts tab,
// a contact's properties and the editor's contacts menu, for the documentation and for checking the look: when the desktop
// program runs with HARBINET_SCREENSHOT_DIR set, it shows each state, saves
// it as PNG into that directory and closes the window. The tour changes no
// configuration: the reply is closed unsaved, the assistant is cancelled
// before it adds an uplink, the settings window is closed without taking
// anything. The export does what "Export" does: it sends the waiting mail
// into the outbound and posts its report. A virtual display has no system
// tray: the tray's menu is shown as it pops up, its notification drawn as a
// desktop shows one.
#include <QString>
#include <functional>
#include <utility>

class QDialog;
class QMenu;
class TAreaList;
class TMessageListWindow;

struct TTourWindows {
  TMessageListWindow& Main;
  TAreaList& Areas;
  QDialog& Settings;                         // its pages are those of its TSettingsPageList
  std::function<QDialog*()> OpenAddLinkAssistant;  // a new one, shown
  // The tray's menu, and the notification of personal mail (title, text)
  // it makes; no tray shots without them.
  std::function<QMenu*()> TrayMenu;
  std::function<std::pair<QString, QString>()> TrayNotification;
};

void RunScreenshotTour(const TTourWindows& windows, const QString& directory);
