#pragma once
// The main window's commands as actions, its menu bar and its tool bar,
// built from the command table (MainCommands.h).
//
// Contract:
// - One QAction per command, named, captioned, checkable and with the
//   shortcut as the table says; the actions are children of the window, so
//   its language resource translates them by name.
// - The menus hold the commands of each menu in table order, a line before
//   each group; "Ansicht" ends with "Codierung" and "Sprache", "Fidonet" with
//   "Pollen". The tool bar's poll button opens the same poll menu.
// - The poll menus and "Sprache" are filled each time they open (the
//   mailboxes of the moment, the language files there are, the built-in
//   language always among them) and report the choice as a signal; the
//   window does the work.
// Runs on the user-interface thread.
#include <QObject>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "mailer/MailerCall.h"
#include "ui/main/MainCommands.h"

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class TCharsetRegistry;
class TSettings;
class TTBXCharsetSubmenu;

class TMainActions : public QObject {
  Q_OBJECT
public:
  // `pollTargets` gives the mailboxes a poll menu lists as it opens; the
  // current language is the one of `settings`.
  TMainActions(QMainWindow& window, TCharsetRegistry& charsets, const TSettings& settings,
               std::function<std::vector<TPollTarget>()> pollTargets);
  QAction* Action(TMainCommand command) const { return actions_[static_cast<size_t>(command)]; }
  // Fills the window's menu bar; once, after the actions' widgets exist.
  void CreateMenus();
  void CreateToolBar();
  // The "Codierung" menu: "<Automatisch>" (code 0) and the character sets.
  TTBXCharsetSubmenu* EncodingMenu() const { return encodingMenu_; }

signals:
  void EncodingChosen(int code);
  void PollChosen(int index);
  void LanguageChosen(const QString& name);

private:
  // A poll menu ("MnPoll"), filled with the mailboxes each time it opens.
  QMenu* AddPollMenu(QMenu* menu);
  void FillLanguageMenu();

  QMainWindow& window_;
  TCharsetRegistry& charsets_;
  const TSettings& settings_;
  std::function<std::vector<TPollTarget>()> pollTargets_;
  std::array<QAction*, MainCommandCount> actions_{};
  QMenu* languageMenu_ = nullptr;
  TTBXCharsetSubmenu* encodingMenu_ = nullptr;
  QActionGroup* languageGroup_ = nullptr;
};
