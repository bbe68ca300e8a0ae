#include "ui/main/MainActions.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/Language.h"
#include "core/Settings.h"
#include "ui/msgbase/CharsetSubMenuController.h"

TMainActions::TMainActions(QMainWindow& window, TCharsetRegistry& charsets, const TSettings& settings,
                           std::function<std::vector<TPollTarget>()> pollTargets)
    : QObject(&window), window_(window), charsets_(charsets), settings_(settings), pollTargets_(std::move(pollTargets)) {
  for (int i = 0; i < MainCommandCount; ++i) {
    const TMainCommandInfo& info = CommandInfo(static_cast<TMainCommand>(i));
    auto* action = new QAction(&window_);
    action->setObjectName(QString::fromLatin1(info.Name));
    action->setText(QString::fromStdU16String(info.Caption));
    action->setCheckable(info.Checkable);
    if (*info.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
    actions_[static_cast<size_t>(i)] = action;
  }
  // Delete belongs to the message views; in the reading pane it toggles Marked.
  Action(TMainCommand::AcDelete)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Action(TMainCommand::AcCopy)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Action(TMainCommand::AcSelectAll)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  const std::pair<TMainCommand, QStyle::StandardPixmap> icons[] = {
      {TMainCommand::AcNewMail, QStyle::SP_FileIcon},
      {TMainCommand::AcReply, QStyle::SP_ArrowBack},
      {TMainCommand::AcForward, QStyle::SP_ArrowForward},
      {TMainCommand::AcDelete, QStyle::SP_TrashIcon},
      {TMainCommand::AcShowNextUnread, QStyle::SP_ArrowDown},
      {TMainCommand::AcChangeViewStyle, QStyle::SP_FileDialogDetailedView},
      {TMainCommand::AcImport, QStyle::SP_DialogOpenButton},
      {TMainCommand::AcExport, QStyle::SP_DialogSaveButton},
      {TMainCommand::AcPoll, QStyle::SP_BrowserReload},
      {TMainCommand::AcSearchMsg, QStyle::SP_FileDialogContentsView},
      {TMainCommand::AcInfo, QStyle::SP_MessageBoxInformation},
  };
  for (const auto& [command, pixmap] : icons) Action(command)->setIcon(window_.style()->standardIcon(pixmap));
}

void TMainActions::CreateMenus() {
  for (int m = 0; m < MainMenuCount; ++m) {
    const TMainMenuInfo& info = MenuInfo(static_cast<TMainMenu>(m));
    const TMainMenu menuId = info.Id;
    QMenu* menu = window_.menuBar()->addMenu(QString::fromStdU16String(info.Caption));
    menu->setObjectName(QString::fromLatin1(info.Name));
    for (int i = 0; i < MainCommandCount; ++i) {
      auto command = static_cast<TMainCommand>(i);
      // The folder tree's context menu holds the second "Eigenschaften ...".
      if (CommandInfo(command).Menu != menuId || command == TMainCommand::AcFolderProperties) continue;
      // A line before each group of the menu.
      if (command == TMainCommand::AcClose || command == TMainCommand::AcRight ||
          command == TMainCommand::MnShowList || command == TMainCommand::AcShowTextStyles ||
          command == TMainCommand::AcSearchMsg || command == TMainCommand::AcCopy ||
          command == TMainCommand::AcMarkRead ||
          command == TMainCommand::AcShowFirst || command == TMainCommand::AcReply ||
          command == TMainCommand::AcShowInbound || command == TMainCommand::AcImport)
        if (!menu->isEmpty()) menu->addSeparator();
      menu->addAction(Action(command));
    }
    if (menuId == TMainMenu::View) {
      menu->addSeparator();
      QMenu* encoding = menu->addMenu(QStringLiteral("&Codierung"));
      encoding->setObjectName(QStringLiteral("MnEncoding"));
      encodingMenu_ = (new TTBXCharsetSubMenuController(charsets_, &window_))->CreateSubmenu(encoding);
      encodingMenu_->SetAutomaticFirstEntry();
      encodingMenu_->SetOnClick([this](int code) { emit EncodingChosen(code); });
      languageMenu_ = menu->addMenu(QString::fromUtf8("&Sprache"));
      languageMenu_->setObjectName(QStringLiteral("MnLanguage"));
    }
    if (menuId == TMainMenu::Fidonet) AddPollMenu(menu->addMenu(QStringLiteral("Pollen")));
  }
  languageGroup_ = new QActionGroup(&window_);
  connect(languageMenu_, &QMenu::aboutToShow, this, &TMainActions::FillLanguageMenu);
  auto* readingGroup = new QActionGroup(&window_);
  readingGroup->addAction(Action(TMainCommand::AcRight));
  readingGroup->addAction(Action(TMainCommand::AcBottom));
  auto* viewGroup = new QActionGroup(&window_);
  viewGroup->addAction(Action(TMainCommand::MnShowList));
  viewGroup->addAction(Action(TMainCommand::MnShowTree));
}

void TMainActions::CreateToolBar() {
  QToolBar* bar = window_.addToolBar(QStringLiteral("Main"));
  bar->setObjectName(QStringLiteral("MainToolBar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(22, 22));
  for (TMainCommand c : {TMainCommand::AcNewMail, TMainCommand::AcReply, TMainCommand::AcForward,
                         TMainCommand::AcDelete})
    bar->addAction(Action(c));
  bar->addSeparator();
  bar->addAction(Action(TMainCommand::AcShowNextUnread));
  bar->addAction(Action(TMainCommand::AcChangeViewStyle));
  bar->addAction(Action(TMainCommand::AcSearchMsg));
  bar->addSeparator();
  for (TMainCommand c : {TMainCommand::AcImport, TMainCommand::AcExport, TMainCommand::AcPoll})
    bar->addAction(Action(c));
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(Action(TMainCommand::AcPoll)))) {
    button->setMenu(AddPollMenu(new QMenu(button)));
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

QMenu* TMainActions::AddPollMenu(QMenu* menu) {
  menu->setObjectName(QStringLiteral("MnPoll"));
  // Filled as it opens: one item per mailbox, the first the default.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    const std::vector<TPollTarget> boxes = pollTargets_();
    for (size_t i = 0; i < boxes.size(); ++i) {
      QString caption = QString::fromStdString(boxes[i].SystemName);
      QAction* item = menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
      if (i == 0) menu->setDefaultAction(item);
      connect(item, &QAction::triggered, this, [this, i] { emit PollChosen(static_cast<int>(i)); });
    }
  });
  return menu;
}

void TMainActions::FillLanguageMenu() {
  languageMenu_->clear();
  std::vector<std::string> names = AvailableLanguages(LanguageDirectory());
  // The built-in language needs no file.
  auto at = std::lower_bound(names.begin(), names.end(), std::string(BuiltInLanguage));
  if (at == names.end() || *at != BuiltInLanguage) names.insert(at, BuiltInLanguage);
  for (const std::string& name : names) {
    QAction* action = languageMenu_->addAction(QString::fromStdString(name));
    action->setCheckable(true);
    action->setChecked(name == settings_.Language);
    languageGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, name] { emit LanguageChosen(QString::fromStdString(name)); });
  }
}
