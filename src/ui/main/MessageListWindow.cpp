#include "ui/main/MessageListWindow.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "areamgr/LinkList.h"
#include "areamgr/LinkUplinkSource.h"
#include "core/Errors.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/view/MessageListCommands.h"
#include "ui/areamgr/AddAreaAssistant.h"
#include "ui/areamgr/KillAreaAssistant.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"
#include "ui/common/RegistryBytes.h"
#include "ui/editor/OpenEditors.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/main/CompactRowDelegate.h"
#include "ui/main/ComposeCommands.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/ListColumnFit.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/OutboundRows.h"
#include "ui/main/ReadingQuote.h"
#include "ui/main/ReadingView.h"
#include "ui/main/ThreadModel.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/CharsetSubMenuController.h"
#include "ui/nodelist/NodelistLookupWindow.h"
#include "ui/tosser/ExportWindow.h"
#include "ui/tosser/ImportWindow.h"

namespace {
const char* const LayoutKey = "Layout";
const char* const FormKey = "Forms\\MainForm";
// How long "Nicht senden" waits for another program to give up a node's busy flag.
constexpr std::chrono::seconds OutboundBusyWait{1};

struct TSortChoice {
  TSortKey Key;
  const char* TextKey;
};
// The sort menu's order.
const TSortChoice SortChoices[] = {
    {TSortKey::DateWritten, "Sort_Written"}, {TSortKey::DateReceived, "Sort_Received"},
    {TSortKey::Sender, "Sort_Sender"},       {TSortKey::Receiver, "Sort_Receiver"},
    {TSortKey::Subject, "Sort_Subject"},     {TSortKey::Size, "Sort_Size"},
};

QString SortCaption(TSortKey key) {
  for (const auto& choice : SortChoices)
    if (choice.Key == key) return MainText(choice.TextKey);
  return {};
}

std::u16string U16(const QString& s) { return s.toStdU16String(); }

static_assert(TMessageListModel::ColCount == 8, "one wanted width per list column");

// The columns that give way to the subject, in the order they shrink.
constexpr TMessageListModel::TColumn GiveWayColumns[] = {TMessageListModel::ColTo, TMessageListModel::ColSize,
                                                         TMessageListModel::ColFrom};

}  // namespace

TMessageListWindow::TMessageListWindow(TAreaList& areas, const TLinkList& uplinks, const TVPTexts& textGroups,
                                       TCharsetRegistry& charsets, TWinRegistry& registry, TSettings& settings,
                                       QWidget* parent)
    : QMainWindow(parent),
      areas_(areas),
      uplinks_(uplinks),
      textGroups_(textGroups),
      charsets_(charsets),
      registry_(registry),
      settings_(settings),
      boxNotifier_(std::make_unique<TBoxNotifier>(this)),
      notifier_(boxNotifier_.get()) {
  setWindowTitle(QStringLiteral("Harbinet"));
  setObjectName(QStringLiteral("MainForm"));
  listModel_ = new TMessageListModel(view_, this);
  threadModel_ = new TThreadModel(view_, this);
  CreateActions();
  importWindow_ = new TImportWindow(this);
  connect(importWindow_, &TImportWindow::AreaChanged, this, &TMessageListWindow::RefreshAreaNode);
  connect(importWindow_, &TImportWindow::ImportFinished, this, &TMessageListWindow::RebuildFolderTree,
          Qt::QueuedConnection);
  connect(importWindow_, &TImportWindow::ImportFinished, this, &TMessageListWindow::RefreshMessageList,
          Qt::QueuedConnection);
  TrackWork(importWindow_, &TImportWindow::ImportFinished, [this] { return importWindow_->Running(); });
  exportWindow_ = new TExportWindow(this);
  connect(exportWindow_, &TExportWindow::AreaChanged, this, &TMessageListWindow::RefreshAreaNode);
  connect(exportWindow_, &TExportWindow::ExportFinished, this, &TMessageListWindow::RefreshMessageList,
          Qt::QueuedConnection);
  connect(exportWindow_, &TExportWindow::ExportFinished, this, &TMessageListWindow::RefreshOutboundView,
          Qt::QueuedConnection);
  TrackWork(exportWindow_, &TExportWindow::ExportFinished, [this] { return exportWindow_->Running(); });
  mailerWindow_ = new TMailerWindow(this);
  connect(exportWindow_, &TExportWindow::ExportFinished, this, [this] {
    if (!pollAfterScan_ || closing_) return;
    TPollSetup poll = std::move(*pollAfterScan_);
    pollAfterScan_.reset();
    exportWindow_->hide();
    mailerWindow_->Poll(std::move(poll.Setup), poll.Options, std::move(poll.Mailboxes.front()));
  }, Qt::QueuedConnection);
  connect(mailerWindow_, &TMailerWindow::SessionFinished, this, &TMessageListWindow::RefreshOutboundView);
  TrackWork(mailerWindow_, &TMailerWindow::SessionFinished, [this] { return mailerWindow_->Running(); });
  addArea_ = new TAddAreaAssistant(areas_, uplinks_, this);
  addArea_->SetWorkRunning([this] { return MailRunning(); });
  connect(addArea_, &TAddAreaAssistant::AreaAdded, this, [this] {
    RebuildFolderTree();
    SaveConfiguration();
  });
  editors_ = new TOpenEditors({areas_, uplinks_, charsets_, registry_, settings_, notifier_,
                               [this](const TArea& area) { return AreaDisplayName(&area); }},
                              this);
  connect(editors_, &TOpenEditors::Stored, this, [this](TArea* area) {
    RefreshAreaNode(area);
    if (area == area_) RefreshMessageList();
  });
  TrackWork(editors_, &TOpenEditors::SavingEnded, [this] { return editors_->Saving(); });
  // A new default character set of the area shown changes how its messages read.
  areas_.OnSettingsChanged = [this](TArea& area, const TAreaSettings& before) {
    if (&area == area_ && area.Settings().DefaultEncoding != before.DefaultEncoding) RefreshThreads();
  };

  mainSplitter_ = new QSplitter(Qt::Horizontal, this);
  mainSplitter_->setObjectName(QStringLiteral("MainSplitter"));
  mainSplitter_->addWidget(CreateFolderPane());
  contentSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
  contentSplitter_->setObjectName(QStringLiteral("ContentSplitter"));
  contentSplitter_->addWidget(CreateMessagePane());
  contentSplitter_->addWidget(CreateReadingPane());
  contentSplitter_->setChildrenCollapsible(false);
  mainSplitter_->addWidget(contentSplitter_);
  mainSplitter_->setStretchFactor(0, 0);
  mainSplitter_->setStretchFactor(1, 1);
  mainSplitter_->setSizes({folderTree_->FittingWidth(), 830});
  setCentralWidget(mainSplitter_);

  CreateMenus();
  CreateToolBar();
  ConnectCommands();
  statusText_ = new QLabel(this);
  statusBar()->addWidget(statusText_, 1);
  resize(1100, 720);
  RestoreLayout();
  auto* lang = new TsmlFormLangRes(this, "TMessageListWindow");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("MnSort"), QStringLiteral("BtnSort"), QStringLiteral("BtnSortDirection"),
                          QStringLiteral("BtnFilter"), QStringLiteral("EmptyListHint"),
                          QStringLiteral("MnListColumns")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  contentSplitter_->widget(1)->hide();
  UpdateStatusLine();
  UpdateCommands();
}

TMessageListWindow::~TMessageListWindow() {
  areas_.OnSettingsChanged = nullptr;
  // The header's last resizes, while the panes are taken down, are no choice of the user.
  disconnect(listView_->header(), nullptr, this, nullptr);
  mail_.reset();
  if (area_) area_->Close();
}

// ---- panes ----------------------------------------------------------------------

QWidget* TMessageListWindow::CreateFolderPane() {
  sideTabs_ = new QTabWidget;
  sideTabs_->setDocumentMode(true);
  folderTree_ = new TFolderTreeView(areas_, uplinks_, areas_.Directory() / TFolderTreeModel::LayoutFileName, *notifier_);
  folderTree_->installEventFilter(this);
  connect(folderTree_, &TFolderTreeView::AreaChosen, this, [this](TArea* area) {
    SelectArea(area);
    SetThreadView(false);
  });
  connect(folderTree_, &TFolderTreeView::SelectionChanged, this, &TMessageListWindow::UpdateCommands);
  connect(folderTree_, &TFolderTreeView::AreaRenamed, this, [this](TArea* area) {
    if (area == area_) ShowAreaTexts();
  });
  contacts_ = new QTreeWidget;
  contacts_->setObjectName(QStringLiteral("ContactsView"));
  contacts_->setRootIsDecorated(false);
  outbound_ = new QTreeWidget;
  outbound_->setObjectName(QStringLiteral("OutboundView"));
  outbound_->setRootIsDecorated(false);
  outbound_->setContextMenuPolicy(Qt::ActionsContextMenu);
  outbound_->addActions({Action(TMainCommand::AcRemoveFromOutbound), Action(TMainCommand::AcRescan)});
  connect(outbound_, &QTreeWidget::currentItemChanged, this, &TMessageListWindow::UpdateCommands);
  sideTabs_->addTab(folderTree_, QString());
  sideTabs_->addTab(contacts_, QString());
  sideTabs_->addTab(outbound_, QString());
  return sideTabs_;
}

QWidget* TMessageListWindow::CreateMessagePane() {
  messagePane_ = new QWidget;
  messagePane_->installEventFilter(this);
  auto* layout = new QVBoxLayout(messagePane_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("AreaBar"));
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base).darker(104));
  bar->setPalette(palette);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(10, 6, 6, 6);
  areaLabel_ = new QLabel;
  QFont big = areaLabel_->font();
  big.setPointSizeF(big.pointSizeF() * 1.35);
  big.setBold(true);
  areaLabel_->setFont(big);
  // A long area name must not hold the pane wide: the compact rows depend on it.
  areaLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  areaLabel_->setMinimumWidth(60);
  barLayout->addWidget(areaLabel_, 1);
  sortButton_ = new QToolButton;
  sortButton_->setPopupMode(QToolButton::InstantPopup);
  sortButton_->setAutoRaise(true);
  sortButton_->setObjectName(QStringLiteral("BtnSort"));
  auto* sortMenu = new QMenu(sortButton_);
  sortMenu->setObjectName(QStringLiteral("MnSort"));
  for (const auto& choice : SortChoices) {
    TSortKey key = choice.Key;
    sortMenu->addAction(QString(), this, [this, key] { SetSort(key, false); });
  }
  sortButton_->setMenu(sortMenu);
  sortDirButton_ = new QToolButton;
  sortDirButton_->setObjectName(QStringLiteral("BtnSortDirection"));
  sortDirButton_->setAutoRaise(true);
  connect(sortDirButton_, &QToolButton::clicked, this, [this] { SetSort(sortKey_, !sortDescending_); });
  filterButton_ = new QToolButton;
  filterButton_->setObjectName(QStringLiteral("BtnFilter"));
  filterButton_->setAutoRaise(true);
  filterButton_->setCheckable(true);
  filterButton_->setEnabled(false);
  // The filter button shrinks, and goes with the compact rows, before the
  // pane is held wide: the compact rows depend on it.
  filterButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  filterButton_->setMinimumWidth(24);
  barLayout->addWidget(sortButton_);
  barLayout->addWidget(sortDirButton_);
  barLayout->addWidget(filterButton_);
  layout->addWidget(bar);

  messageStack_ = new QStackedWidget;
  listView_ = new QTreeView;
  listView_->setObjectName(QStringLiteral("MessageList"));
  listView_->setModel(listModel_);
  listView_->setRootIsDecorated(false);
  listView_->setUniformRowHeights(true);
  listView_->setAllColumnsShowFocus(true);
  listView_->setAlternatingRowColors(true);
  listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView_->setDragEnabled(true);
  listView_->setDragDropMode(QAbstractItemView::DragOnly);
  listView_->header()->setSectionsClickable(true);
  listView_->header()->setSortIndicatorShown(true);
  listView_->header()->setStretchLastSection(false);
  listView_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // A column that gives way may go entirely (ListColumnFit).
  listView_->header()->setMinimumSectionSize(0);
  listView_->header()->setSectionResizeMode(TMessageListModel::ColSubject, QHeaderView::Stretch);
  listView_->header()->resizeSection(TMessageListModel::ColStatus, 26);
  listView_->header()->resizeSection(TMessageListModel::ColFrom, 160);
  listView_->header()->resizeSection(TMessageListModel::ColTo, 140);
  listView_->header()->resizeSection(TMessageListModel::ColWritten, 125);
  listView_->header()->resizeSection(TMessageListModel::ColArrived, 125);
  listView_->header()->resizeSection(TMessageListModel::ColSize, 60);
  listView_->header()->resizeSection(TMessageListModel::ColCharset, 80);
  listView_->header()->setSectionHidden(TMessageListModel::ColArrived, true);
  listView_->header()->setSectionHidden(TMessageListModel::ColCharset, true);
  listView_->installEventFilter(this);
  listView_->viewport()->installEventFilter(this);
  for (TMessageListModel::TColumn column : GiveWayColumns)
    columnWants_[column] = listView_->header()->sectionSize(column);
  connect(listView_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (fitting_ || size == 0) return;
    for (TMessageListModel::TColumn column : GiveWayColumns)
      if (section == column) columnWants_[column] = size;
  });
  connect(listView_->header(), &QHeaderView::sectionClicked, this, &TMessageListWindow::OnHeaderClicked);
  columnMenu_ = new QMenu(listView_);
  columnMenu_->setObjectName(QStringLiteral("MnListColumns"));
  listView_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView_->header(), &QHeaderView::customContextMenuRequested, this, &TMessageListWindow::ShowColumnMenu);
  connect(listView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) { OnCurrentRowChanged(index); });
  connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TMessageListWindow::UpdateCommands);

  emptyHint_ = new QLabel(listView_->viewport());
  emptyHint_->setObjectName(QStringLiteral("EmptyListHint"));
  emptyHint_->setWordWrap(true);
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setMargin(24);
  emptyHint_->hide();

  threadTree_ = new QTreeView;
  threadTree_->setObjectName(QStringLiteral("ThreadView"));
  threadTree_->setModel(threadModel_);
  threadTree_->setHeaderHidden(true);
  threadTree_->setUniformRowHeights(true);
  threadTree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  threadTree_->installEventFilter(this);
  connect(threadTree_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) { OnCurrentRowChanged(index); });
  connect(threadTree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TMessageListWindow::UpdateCommands);
  messageStack_->addWidget(listView_);
  messageStack_->addWidget(threadTree_);
  layout->addWidget(messageStack_, 1);
  return messagePane_;
}

QWidget* TMessageListWindow::CreateReadingPane() {
  readingView_ = new TReadingView;
  readingView_->SetAppearance(settings_);
  readingView_->installEventFilter(this);
  return readingView_;
}

void TMessageListWindow::DisplayMessage(const TMail* mail) {
  readingView_->SetOptions({.ShowKludges = Action(TMainCommand::AcToggleKludges)->isChecked(),
                            .TextStyles = Action(TMainCommand::AcShowTextStyles)->isChecked(),
                            .Rot13 = Action(TMainCommand::AcToggleROT13)->isChecked()});
  readingView_->DisplayMessage(mail, area_, settings_.DefaultMsgEncoding);
}

// ---- commands ---------------------------------------------------------------------

void TMessageListWindow::CreateActions() {
  for (int i = 0; i < MainCommandCount; ++i) {
    const TMainCommandInfo& info = CommandInfo(static_cast<TMainCommand>(i));
    auto* action = new QAction(this);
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
  for (const auto& [command, pixmap] : icons) Action(command)->setIcon(style()->standardIcon(pixmap));
}

void TMessageListWindow::CreateMenus() {
  for (int m = 0; m < MainMenuCount; ++m) {
    const TMainMenuInfo& info = MenuInfo(static_cast<TMainMenu>(m));
    const TMainMenu menuId = info.Id;
    QMenu* menu = menuBar()->addMenu(QString::fromStdU16String(info.Caption));
    menu->setObjectName(QString::fromLatin1(info.Name));
    for (int i = 0; i < MainCommandCount; ++i) {
      auto command = static_cast<TMainCommand>(i);
      // The folder tree's context menu holds the second "Eigenschaften ...".
      if (CommandInfo(command).Menu != menuId || command == TMainCommand::AcFolderProperties) continue;
      // A line before each group of the menu.
      if (command == TMainCommand::AcClose || command == TMainCommand::AcRight ||
          command == TMainCommand::MnShowList || command == TMainCommand::AcShowTextStyles ||
          command == TMainCommand::AcCopy || command == TMainCommand::AcMarkRead ||
          command == TMainCommand::AcShowFirst || command == TMainCommand::AcReply ||
          command == TMainCommand::AcShowInbound || command == TMainCommand::AcImport)
        if (!menu->isEmpty()) menu->addSeparator();
      menu->addAction(Action(command));
    }
    if (menuId == TMainMenu::View) {
      menu->addSeparator();
      QMenu* encoding = menu->addMenu(QStringLiteral("&Codierung"));
      encoding->setObjectName(QStringLiteral("MnEncoding"));
      encodingMenu_ = (new TTBXCharsetSubMenuController(charsets_, this))->CreateSubmenu(encoding);
      encodingMenu_->SetAutomaticFirstEntry();
      encodingMenu_->SetOnClick([this](int code) { ChooseEncoding(code); });
      languageMenu_ = menu->addMenu(QString::fromUtf8("&Sprache"));
      languageMenu_->setObjectName(QStringLiteral("MnLanguage"));
    }
    if (menuId == TMainMenu::Fidonet) AddPollMenu(menu->addMenu(QStringLiteral("Pollen")));
  }
  languageGroup_ = new QActionGroup(this);
  connect(languageMenu_, &QMenu::aboutToShow, this, &TMessageListWindow::FillLanguageMenu);
  auto* readingGroup = new QActionGroup(this);
  readingGroup->addAction(Action(TMainCommand::AcRight));
  readingGroup->addAction(Action(TMainCommand::AcBottom));
  auto* viewGroup = new QActionGroup(this);
  viewGroup->addAction(Action(TMainCommand::MnShowList));
  viewGroup->addAction(Action(TMainCommand::MnShowTree));
  for (QWidget* pane : {messagePane_, static_cast<QWidget*>(readingView_)}) {
    pane->addAction(Action(TMainCommand::AcCopy));
    pane->addAction(Action(TMainCommand::AcSelectAll));
  }
  messagePane_->addAction(Action(TMainCommand::AcDelete));
  folderTree_->SetAreaActions({Action(TMainCommand::AcWriteToAreas), Action(TMainCommand::AcAreaCatchup),
                               Action(TMainCommand::AcMaintainAreas), Action(TMainCommand::AcAreaDelete),
                               Action(TMainCommand::AcFolderProperties)});
}

void TMessageListWindow::CreateToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Main"));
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

QMenu* TMessageListWindow::AddPollMenu(QMenu* menu) {
  menu->setObjectName(QStringLiteral("MnPoll"));
  // Filled as it opens: one item per mailbox, the first the default.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    const std::vector<TPollTarget> boxes = pollSetup_ ? pollSetup_().Mailboxes : std::vector<TPollTarget>{};
    for (size_t i = 0; i < boxes.size(); ++i) {
      QString caption = QString::fromStdString(boxes[i].SystemName);
      QAction* item = menu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
      if (i == 0) menu->setDefaultAction(item);
      connect(item, &QAction::triggered, this, [this, i] { PollMailbox(static_cast<int>(i)); });
    }
  });
  return menu;
}

void TMessageListWindow::FillLanguageMenu() {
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
    connect(action, &QAction::triggered, this, [this, name] { ApplyLanguage(QString::fromStdString(name)); });
  }
}

void TMessageListWindow::ConnectCommands() {
  auto on = [this](TMainCommand command, auto handler) {
    connect(Action(command), &QAction::triggered, this, handler);
  };
  using C = TMainCommand;
  on(C::AcNewFolder, [this] { ShowAddAreaAssistant(); });
  on(C::AcOptions, [this] {
    QWidget* settings = configuration_.SettingsWindow;
    settings->show();
    settings->raise();
    settings->activateWindow();
  });
  on(C::AcClose, [this] { close(); });
  on(C::AcRight, [this] { SetReadingRight(true); });
  on(C::AcBottom, [this] { SetReadingRight(false); });
  on(C::MnShowList, [this] { SetThreadView(false); });
  on(C::MnShowTree, [this] { SetThreadView(true); });
  on(C::AcChangeViewStyle, [this] { SetThreadView(!threadView_); });
  for (C toggle : {C::AcShowTextStyles, C::AcToggleKludges, C::AcToggleROT13})
    on(toggle, [this] { RedisplayMessage(); });
  on(C::AcExpandDown, [this] {
    QModelIndex focused = threadTree_->currentIndex();
    threadTree_->expandRecursively(focused.isValid() ? focused : QModelIndex());
  });
  on(C::AcInfo, [this] {
    ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Harbinet"),
                   QStringLiteral("<b>Harbinet %1</b><br>%2")
                       .arg(QApplication::applicationVersion().toHtmlEscaped(), MainText("Msg_InfoText")),
                   QMessageBox::Ok);
  });
  on(C::AcShowInbound, [this] { OpenDirectory(settings_.Inbound); });
  on(C::AcShowOutbound, [this] { OpenDirectory(settings_.Outbound); });
  on(C::AcShowFileBase, [this] { OpenDirectory(settings_.Filebase); });
  on(C::AcCopy, [this] {
    if (readingView_->hasFocus()) readingView_->copy();
  });
  on(C::AcSelectAll, [this] {
    if (readingView_->hasFocus()) readingView_->selectAll();
    else if (threadView_) threadTree_->selectAll();
    else listView_->selectAll();
  });
  on(C::AcMarkRead, [this] { ChangeFlags(SelectedIndexes(), MailStatus::Unread, TFlagOp::Clear); });
  on(C::AcMarkUnread, [this] { ChangeFlags(SelectedIndexes(), MailStatus::Unread, TFlagOp::Set); });
  on(C::AcMarkAllRead, [this] { MarkAllRead(); });
  on(C::AcSetEncoding, [this] {
    if (mail_) WriteEntryCharsets(SelectedIndexes(), readingView_->DisplayCharset());
  });
  on(C::AcResetEncoding, [this] {
    SetForcedCharset(std::nullopt);
    WriteEntryCharsets(SelectedIndexes(), std::nullopt);
  });
  on(C::AcDelete, [this] { DeleteSelected(); });
  on(C::AcShowFirst, [this] { GotoMessage(view_.List().First()); });
  on(C::AcShowLast, [this] { GotoMessage(view_.List().Last()); });
  on(C::AcShowPrevious, [this] {
    int previous = view_.List().Before(current_);
    if (previous >= 0) GotoMessage(previous);
  });
  on(C::AcShowNext, [this] {
    int next = current_ < 0 ? view_.List().First() : view_.List().After(current_);
    if (next >= 0) GotoMessage(next);
  });
  auto nextWith = [this](uint16_t flags) {
    int next = NextWithFlags(view_.Records(), current_, flags);
    if (next >= 0) GotoMessage(next);
  };
  on(C::AcShowNextToSysop, [nextWith] { nextWith(MailStatus::ToUser); });
  on(C::AcShowNextUnread, [nextWith] { nextWith(MailStatus::Unread); });
  on(C::AcShowNextUnreadToSysop, [nextWith] { nextWith(MailStatus::Unread | MailStatus::ToUser); });
  on(C::AcNextArea, [this] { NextArea(); });
  on(C::AcAreaCatchup, [this] { CatchUpAreas(); });
  on(C::AcAreaDelete, [this] { DeleteAreas(); });
  on(C::AcAreaProperties, [this] { ShowAreaProperties(); });
  on(C::AcFolderProperties, [this] { ShowAreaProperties(); });
  on(C::AcImport, [this] { StartImport(); });
  on(C::AcExport, [this] { StartExport(); });
  on(C::AcPoll, [this] { PollMailbox(0); });
  on(C::AcShowNodelistSearch, [this] { ShowNodelistSearch(); });
  on(C::AcRescan, [this] { RefreshOutboundView(); });
  on(C::AcRemoveFromOutbound, [this] { RemoveFromOutbound(); });
  for (C command : {C::AcNewMail, C::AcWriteToAreas, C::AcReply, C::AcReplyNetmail, C::AcComment, C::AcForward,
                    C::AcEditMsg})
    on(command, [this, command] { Compose(command); });
}

TMainWindowState TMessageListWindow::State() const {
  TMainWindowState s;
  s.HasArea = area_ != nullptr;
  s.AreaType = area_ ? area_->Type() : 0;
  s.HasMessage = current_ >= 0 && current_ < view_.Count();
  s.MessageOwn = s.HasMessage && view_.Entry(current_).Has(MailStatus::Own);
  s.SelectedMessages = static_cast<int>(SelectedIndexes().size());
  s.AreaMessages = view_.Count();
  s.ThreadView = threadView_;
  for (TArea* area : folderTree_->SelectedAreas()) s.SelectedAreaTypes.push_back(area->Type());
  s.OutboundRowSelected = outbound_->currentItem() != nullptr;
  s.ContactSelected = contacts_->currentItem() != nullptr;
  s.CanImport = static_cast<bool>(importSetup_);
  s.CanExport = static_cast<bool>(exportSetup_);
  s.CanPoll = pollSetup_ && exportSetup_ && !pollSetup_().Mailboxes.empty();
  s.HasNodelist = nodelist_ != nullptr;
  s.HasSettingsWindow = configuration_.SettingsWindow != nullptr;
  return s;
}

void TMessageListWindow::UpdateCommands() {
  TMainCommandStates states = CommandStates(State());
  for (int i = 0; i < MainCommandCount; ++i) actions_[static_cast<size_t>(i)]->setEnabled(states[static_cast<size_t>(i)]);
  Action(TMainCommand::MnShowList)->setChecked(!threadView_);
  Action(TMainCommand::MnShowTree)->setChecked(threadView_);
  Action(TMainCommand::AcRight)->setChecked(readingRight_);
  Action(TMainCommand::AcBottom)->setChecked(!readingRight_);
  encodingMenu_->Menu()->setEnabled(mail_ != nullptr);
  UpdateEmptyHint();
}

void TMessageListWindow::UpdateEmptyHint() {
  emptyHint_->setVisible(area_ && view_.Count() == 0 && uplinks_.Count() == 0);
  emptyHint_->setText(MainText("Msg_FirstSteps"));
  emptyHint_->setGeometry(listView_->viewport()->rect());
}

// ---- areas and messages ----------------------------------------------------------------

QString TMessageListWindow::AreaDisplayName(const TArea* area) const { return folderTree_->DisplayName(area); }

QWidget* TMessageListWindow::ReadingView() const { return readingView_; }
QWidget* TMessageListWindow::FolderTree() const { return folderTree_; }
QString TMessageListWindow::StatusText() const { return statusText_->text(); }

void TMessageListWindow::SelectArea(TArea* area) {
  if (area == area_) return;
  mail_.reset();
  current_ = -1;
  contentSplitter_->widget(1)->hide();
  if (area_) area_->Close();
  area_ = nullptr;
  if (area && area->Open()) area_ = area;
  ShowAreaTexts();
  RefreshMessageList();
  if (area_) {
    GotoMessage(area_->LastRead());
    if (current_ < 0) GotoMessage(view_.List().Last());
    folderTree_->FocusArea(area_);
  }
  UpdateCommands();
}

void TMessageListWindow::RefreshMessageList() {
  TViewPlace place = SavePlace();
  current_ = -1;
  ++syncing_;
  view_.Reload(area_, {}, sortKey_, sortDescending_, U16(MainText("Msg_To")));
  listModel_->Reset();
  threadModel_->Reset();
  --syncing_;
  UpdateSortControls();
  UpdateStatusLine();
  if (view_.Threads().HadCycle()) notifier_->ShowError(U16(MainText("Msg_CircularREPLY")));
  if (place.Shown >= 0) ShowMessage(place.Shown, place.Charset);
  else contentSplitter_->widget(1)->hide();
  RestorePlace(place);
  UpdateCommands();
}

TMessageListWindow::TViewPlace TMessageListWindow::SavePlace() const {
  TViewPlace place;
  place.Shown = current_;
  place.Charset = readingView_->ForcedCharset();
  place.Selected = SelectedIndexes();
  QTreeView* active = threadView_ ? threadTree_ : listView_;
  place.TopIndex = active->indexAt(QPoint(0, 0)).data(TMessageListModel::IndexRole).toInt();
  // Only the expanded nodes are walked: a collapsed topic hides its replies.
  std::vector<QModelIndex> pending;
  for (int row = threadModel_->rowCount() - 1; row >= 0; --row) pending.push_back(threadModel_->index(row, 0));
  while (!pending.empty()) {
    QModelIndex node = pending.back();
    pending.pop_back();
    if (!threadTree_->isExpanded(node)) continue;
    int index = node.data(TThreadModel::IndexRole).toInt();
    if (index >= 0) place.Expanded.emplace_back(index, false);
    else place.Expanded.emplace_back(threadModel_->index(0, 0, node).data(TThreadModel::IndexRole).toInt(), true);
    for (int row = threadModel_->rowCount(node) - 1; row >= 0; --row) pending.push_back(threadModel_->index(row, 0, node));
  }
  place.ReadingScroll = readingView_->verticalScrollBar()->value();
  return place;
}

void TMessageListWindow::RestorePlace(const TViewPlace& place) {
  for (const auto& [index, topic] : place.Expanded) {
    QModelIndex node = threadModel_->IndexOf(index);
    threadTree_->expand(topic ? node.parent() : node);
  }
  if (place.Shown < 0 || current_ != place.Shown) return;
  SelectIndexes(place.Selected);
  QTreeView* active = threadView_ ? threadTree_ : listView_;
  QModelIndex top = threadView_ ? threadModel_->IndexOf(place.TopIndex) : listModel_->IndexOf(place.TopIndex);
  if (top.isValid()) active->scrollTo(top, QAbstractItemView::PositionAtTop);
  readingView_->verticalScrollBar()->setValue(place.ReadingScroll);
}

void TMessageListWindow::RefreshThreads() {
  RefreshMessageList();
  RedisplayMessage();
}

void TMessageListWindow::GotoMessage(int index) { ShowMessage(index, std::nullopt); }

void TMessageListWindow::ShowMessage(int index, std::optional<uint8_t> charset) {
  if (index >= view_.Count()) index = view_.Count() - 1;
  if (index < -1) index = -1;
  if (index == current_) return;
  current_ = index;
  SetForcedCharset(charset);
  if (index < 0) {
    mail_.reset();
    DisplayMessage(nullptr);
    contentSplitter_->widget(1)->hide();
    UpdateCommands();
    return;
  }
  // The pane takes its room first, so the row is scrolled into the list's final height.
  contentSplitter_->widget(1)->show();
  contentSplitter_->refresh();
  SelectInViews(index);
  mail_ = area_->ReadMessage(index);
  if (view_.Entry(index).Has(MailStatus::Unread)) ChangeFlags({index}, MailStatus::Unread, TFlagOp::Clear);
  DisplayMessage(mail_.get());
  area_->SetLastRead(index);
  UpdateCommands();
}

void TMessageListWindow::RedisplayMessage() {
  readingView_->SetAppearance(settings_);
  DisplayMessage(mail_.get());
  editors_->ApplyAppearance();
}

void TMessageListWindow::RefreshAreaNode(TArea* area) { folderTree_->RefreshArea(area); }

void TMessageListWindow::RebuildFolderTree() {
  folderTree_->Rebuild();
  // The user's own choice of areas in the tree stays.
  if (area_ && !folderTree_->currentIndex().isValid()) folderTree_->FocusArea(area_);
  UpdateCommands();
}

void TMessageListWindow::RefreshOutboundView() {
  outbound_->clear();
  outboundListing_.reset();
  // Without an outbound directory there is nothing to show, and none is made.
  if (settings_.Outbound.empty()) return;
  outboundListing_ = std::make_shared<TOutboundListing>(settings_.Outbound, static_cast<uint16_t>(settings_.Zone));
  const std::vector<TOutboundRow>& rows = outboundListing_->Rows;
  for (size_t i = 0; i < rows.size(); ++i)
    (new QTreeWidgetItem(outbound_, rows[i].Columns))->setData(0, Qt::UserRole, static_cast<int>(i));
}

void TMessageListWindow::RemoveFromOutbound() {
  QTreeWidgetItem* item = outbound_->currentItem();
  if (!item || !outboundListing_) return;
  // The row's listing stays valid through the questions, whatever refills the view meanwhile.
  const std::shared_ptr<TOutboundListing> listing = outboundListing_;
  const TOutboundRow& row = listing->Rows[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())];
  const QString destination = QString::fromStdString(AddrToStr(row.Destination));
  if (!notifier_->AskYesNo(U16(MainText("Msg_ConfirmDeleteOutbound", {row.FileName, destination})))) return;
  const bool deleteFile =
      row.Listed && row.Consumed() && notifier_->AskYesNo(U16(MainText("Msg_ConfirmDeleteOutboundFile", {row.FileName})));
  const QString failed = MainText("Msg_OutboundRemoveFailed", {row.FileName, destination});
  try {
    switch (WithdrawRow(*listing, row, deleteFile, OutboundBusyWait)) {
      case TWithdrawal::Withdrawn: break;
      case TWithdrawal::Busy: notifier_->ShowInfo(U16(MainText("Msg_OutboundBusy", {destination}))); return;
      case TWithdrawal::Failed: notifier_->ShowError(U16(failed)); break;
    }
  } catch (const EHarbinet& e) {
    notifier_->ShowError(U16(failed + QLatin1Char('\n') + QString::fromUtf8(e.what())));
  }
  RefreshOutboundView();
}

void TMessageListWindow::ApplyLanguage(const QString& name) {
  settings_.Language = name.toStdString();
  SwitchLanguage(LoadLanguage(LanguageDirectory(), settings_.Language));
}

void TMessageListWindow::Retranslate() {
  listModel_->SetHeaderTexts({QString(), MainText("Lv_List_From"), MainText("Lv_List_To"),
                              MainText("Lv_List_Subject"), MainText("Lv_List_Sent"), MainText("Lv_List_Received"),
                              MainText("Lv_List_Size"), MainText("Lv_List_Charset")});
  threadModel_->SetTexts(MainText("Msg_To"), MainText("Msg_Unread"));
  sideTabs_->setTabText(0, MainText("Caption_Folders"));
  sideTabs_->setTabText(1, MainText("Caption_Contacts"));
  sideTabs_->setTabText(2, MainText("Caption_Outbound"));
  contacts_->setHeaderLabels({MainText("Lv_Contacts_Name")});
  outbound_->setHeaderLabels({MainText("Lv_Outbound_Filename"), MainText("Lv_Outbound_Destination"),
                              MainText("Lv_Outbound_Size"), MainText("Lv_Outbound_Type"),
                              MainText("Lv_Outbound_Action"), MainText("Lv_Outbound_Path")});
  // The rows are composed anew; the first time, at start, this is the first scan.
  RefreshOutboundView();
  QList<QAction*> sortActions = sortButton_->menu()->actions();
  for (qsizetype i = 0; i < sortActions.size(); ++i) sortActions[i]->setText(MainText(SortChoices[i].TextKey));
  ShowAreaTexts();
  UpdateSortControls();
  UpdateStatusLine();
  // Thread captions and the reading pane's labels are composed as they are
  // built: the list is built again and the message shown again.
  if (area_) RefreshMessageList();
  else RedisplayMessage();
}

void TMessageListWindow::ShowAreaTexts() {
  QString name = area_ ? AreaDisplayName(area_) : QString();
  areaLabel_->setText(area_ ? name : MainText("Msg_NoArea"));
  if (closing_) setWindowTitle(MainText("Msg_WaitAutoProcesses"));
  else setWindowTitle(area_ ? name + QStringLiteral(" - Harbinet") : QStringLiteral("Harbinet"));
  listModel_->SetCompactTexts(MainText("MSG_CompactAddress", {QStringLiteral("%1"), QStringLiteral("%2")}),
                              area_ ? area_->Type() : 0);
}

void TMessageListWindow::UpdateStatusLine() {
  if (!area_) {
    statusText_->setText(QString());
    return;
  }
  TAreaCounters counters = area_->Counters();
  QString text = QString::number(view_.Count()) + QLatin1Char(' ') + MainText("Msg_Messages");
  QStringList parts;
  if (counters.ToUserCount > 0) parts << QString::number(counters.ToUserCount) + QLatin1Char(' ') + MainText("Msg_ToSysop");
  if (counters.UnreadCount > 0) parts << QString::number(counters.UnreadCount) + QLatin1Char(' ') + MainText("Msg_Unread");
  if (counters.UnreadToUserCount > 0)
    parts << QString::number(counters.UnreadToUserCount) + QLatin1Char(' ') + MainText("Msg_ToSysop");
  if (!parts.isEmpty()) text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
  int hidden = view_.List().HiddenCount();
  if (hidden > 0) text += MainText("Msg_Filtered", {QString::number(hidden), QString::number(view_.List().Count())});
  statusText_->setText(text);
  filterButton_->setChecked(hidden > 0);
  filterButton_->setText(hidden > 0 ? MainText("MSG_Btn_Filtered", {QString::number(hidden)})
                                    : MainText("MSG_Btn_Unfiltered"));
}

void TMessageListWindow::UpdateSortControls() {
  sortButton_->setText(MainText("MSG_SortedBy", {SortCaption(sortKey_)}));
  sortDirButton_->setArrowType(sortDescending_ ? Qt::DownArrow : Qt::UpArrow);
  listView_->header()->setSortIndicator(static_cast<int>(sortKey_),
                                        sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  for (QWidget* w : {static_cast<QWidget*>(sortButton_), static_cast<QWidget*>(sortDirButton_)})
    w->setVisible(!threadView_);
  filterButton_->setEnabled(false);
}

void TMessageListWindow::SetSort(TSortKey key, bool descending) {
  sortKey_ = key;
  sortDescending_ = descending;
  std::vector<int> selected = SelectedIndexes();
  ++syncing_;
  view_.Resort({}, sortKey_, sortDescending_);
  listModel_->Reset();
  --syncing_;
  SelectIndexes(selected);
  UpdateSortControls();
}

void TMessageListWindow::OnHeaderClicked(int section) {
  if (section < 1 || section > 6) {
    UpdateSortControls();
    return;
  }
  auto key = static_cast<TSortKey>(section);
  SetSort(key, key == sortKey_ ? !sortDescending_ : false);
}

void TMessageListWindow::OnCurrentRowChanged(const QModelIndex& index) {
  if (syncing_ || !index.isValid()) return;
  int areaIndex = index.data(TMessageListModel::IndexRole).toInt();
  if (areaIndex >= 0) GotoMessage(areaIndex);
}

void TMessageListWindow::SelectInViews(int index) {
  ++syncing_;
  QModelIndex row = listModel_->IndexOf(index);
  if (row.isValid()) {
    listView_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    listView_->scrollTo(row);
  }
  QModelIndex node = threadModel_->IndexOf(index);
  if (node.isValid()) {
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) threadTree_->expand(p);
    threadTree_->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    threadTree_->scrollTo(node);
  }
  --syncing_;
}

std::vector<int> TMessageListWindow::SelectedIndexes() const {
  QItemSelectionModel* selection = (threadView_ ? threadTree_ : listView_)->selectionModel();
  std::vector<int> out;
  for (const QModelIndex& i : selection->selectedRows()) {
    int index = i.data(TMessageListModel::IndexRole).toInt();
    if (index >= 0) out.push_back(index);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void TMessageListWindow::SelectIndexes(const std::vector<int>& indexes) {
  ++syncing_;
  QTreeView* target = threadView_ ? threadTree_ : listView_;
  QItemSelection selection;
  for (int i : indexes) {
    QModelIndex item = threadView_ ? threadModel_->IndexOf(i) : listModel_->IndexOf(i);
    if (item.isValid()) selection.select(item, item);
  }
  target->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QModelIndex focused = threadView_ ? threadModel_->IndexOf(current_) : listModel_->IndexOf(current_);
  if (focused.isValid()) {
    for (QModelIndex p = focused.parent(); p.isValid(); p = p.parent()) threadTree_->expand(p);
    target->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
    target->scrollTo(focused);
  }
  --syncing_;
  UpdateCommands();
}

void TMessageListWindow::ChangeFlags(const std::vector<int>& indexes, uint16_t mask, TFlagOp op) {
  ShowChangedFlags(indexes, view_.ChangeFlags(indexes, mask, op));
}

void TMessageListWindow::ShowChangedFlags(std::span<const int> indexes, std::span<const int> tops) {
  listModel_->IndexesChanged(indexes);
  threadModel_->Changed(indexes, tops);
  if (area_) folderTree_->RefreshArea(area_);
  UpdateStatusLine();
}

void TMessageListWindow::ShowIndex(int index) {
  if (index >= 0 && index != current_) GotoMessage(index);
}

void TMessageListWindow::SetThreadView(bool threads) {
  if (threads == threadView_) {
    UpdateCommands();
    return;
  }
  std::vector<int> selected = SelectedIndexes();
  threadView_ = threads;
  messageStack_->setCurrentWidget(threads ? static_cast<QWidget*>(threadTree_) : listView_);
  SelectIndexes(selected);
  UpdateSortControls();
  UpdateCommands();
}

void TMessageListWindow::SetReadingRight(bool right) {
  readingRight_ = right;
  contentSplitter_->setOrientation(right ? Qt::Horizontal : Qt::Vertical);
  int total = right ? contentSplitter_->width() : contentSplitter_->height();
  contentSplitter_->setSizes(right ? QList<int>{total / 2, total - total / 2} : QList<int>{total / 3, total - total / 3});
  UpdateCommands();
}

void TMessageListWindow::UpdateCompact() {
  bool compact = messagePane_->width() < width() / 3;
  if (compact == compact_) return;
  QHeaderView* header = listView_->header();
  ++fitting_;
  if (compact) {
    listColumns_ = ColumnState();
    for (int c = 0; c < TMessageListModel::ColCount; ++c) header->setSectionHidden(c, c != TMessageListModel::ColSubject);
    header->hide();
    listView_->setAlternatingRowColors(false);
    listView_->setItemDelegateForColumn(TMessageListModel::ColSubject, new TCompactRowDelegate(listView_));
  } else {
    QAbstractItemDelegate* compactDelegate = listView_->itemDelegateForColumn(TMessageListModel::ColSubject);
    listView_->setItemDelegateForColumn(TMessageListModel::ColSubject, nullptr);
    delete compactDelegate;
    header->restoreState(listColumns_);
    header->show();
    listView_->setAlternatingRowColors(true);
  }
  compact_ = compact;
  filterButton_->setVisible(!compact);
  --fitting_;
  FitColumns();
  listView_->doItemsLayout();
}

void TMessageListWindow::FitColumns() {
  if (compact_) return;
  QHeaderView* header = listView_->header();
  int fixed = 0;
  for (int c = 0; c < TMessageListModel::ColCount; ++c)
    if (c != TMessageListModel::ColSubject && !header->isSectionHidden(c) &&
        std::find(std::begin(GiveWayColumns), std::end(GiveWayColumns), c) == std::end(GiveWayColumns))
      fixed += header->sectionSize(c);
  const int chars = listView_->fontMetrics().averageCharWidth();
  std::vector<TGiveWay> giveWay;
  for (TMessageListModel::TColumn column : GiveWayColumns)
    giveWay.push_back({header->isSectionHidden(column) ? 0 : columnWants_[column],
                       column == TMessageListModel::ColFrom ? 8 * chars : 0});
  std::vector<int> widths = FitListColumns(listView_->viewport()->width(), fixed, 24 * chars, giveWay);
  ++fitting_;
  for (size_t i = 0; i < widths.size(); ++i)
    if (!header->isSectionHidden(GiveWayColumns[i])) header->resizeSection(GiveWayColumns[i], widths[i]);
  --fitting_;
}

QByteArray TMessageListWindow::ColumnState() {
  QHeaderView* header = listView_->header();
  ++fitting_;
  for (TMessageListModel::TColumn column : GiveWayColumns)
    if (!header->isSectionHidden(column)) header->resizeSection(column, columnWants_[column]);
  QByteArray state = header->saveState();
  --fitting_;
  FitColumns();
  return state;
}

void TMessageListWindow::ShowColumnMenu(const QPoint& position) {
  columnMenu_->clear();
  QHeaderView* header = listView_->header();
  for (int c = TMessageListModel::ColFrom; c < TMessageListModel::ColCount; ++c) {
    // The subject always stays.
    if (c == TMessageListModel::ColSubject) continue;
    QAction* action = columnMenu_->addAction(listModel_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    action->setCheckable(true);
    action->setChecked(!header->isSectionHidden(c));
    connect(action, &QAction::toggled, this, [this, header, c](bool shown) {
      header->setSectionHidden(c, !shown);
      FitColumns();
    });
  }
  columnMenu_->popup(header->mapToGlobal(position));
}

void TMessageListWindow::ClampToScreen() {
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  const QSize frameExtra = frameGeometry().size() - geometry().size();
  resize(size().boundedTo(available.size() - frameExtra));
  const QRect frame = frameGeometry();
  move(std::clamp(frame.x(), available.left(), available.right() + 1 - frame.width()),
       std::clamp(frame.y(), available.top(), available.bottom() + 1 - frame.height()));
}

// ---- message commands -----------------------------------------------------------------

void TMessageListWindow::DeleteSelected() {
  if (!area_) return;
  std::vector<int> selected = SelectedIndexes();
  if (selected.empty() && current_ >= 0) selected.push_back(current_);
  if (selected.empty()) return;
  std::optional<int> follow = DeleteMessages(view_, selected, current_, threadView_);
  if (!follow) {
    notifier_->ShowInfo(U16(MainText("Msg_LockFailed", {AreaDisplayName(area_)})));
    return;
  }
  mail_.reset();
  current_ = -1;
  RefreshMessageList();
  folderTree_->RefreshArea(area_);
  GotoMessage(*follow);
}

void TMessageListWindow::MarkAllRead() {
  if (!area_ || !notifier_->AskYesNo(U16(MainText("Msg_ConfirmCatchupArea")))) return;
  ChangeFlags(view_.AllIndexes(), MailStatus::Unread, TFlagOp::Clear);
}

void TMessageListWindow::CatchUpAreas() {
  std::vector<TArea*> selected = folderTree_->SelectedAreas();
  if (selected.empty() || !notifier_->AskYesNo(U16(MainText("Msg_ConfirmCatchup")))) return;
  CatchUp(selected, view_, [this](const TCatchUpStep& step) {
    switch (step.Result) {
      case TCatchUpResult::OpenFailed:
        notifier_->ShowError(U16(MainText("Msg_OpenFailed", {AreaDisplayName(step.Area)})));
        return;
      case TCatchUpResult::Locked:
        notifier_->ShowInfo(U16(MainText("Msg_LockFailed", {AreaDisplayName(step.Area)})));
        break;
      case TCatchUpResult::Done:
        if (step.Area == area_) ShowChangedFlags(view_.AllIndexes(), step.Tops);
        break;
    }
    folderTree_->RefreshArea(step.Area);
  });
}

void TMessageListWindow::NextArea() {
  int position = -1;
  for (int i = 0; i < areas_.Count(); ++i)
    if (areas_.Item(i) == area_) position = i;
  for (int i = position + 1; i < areas_.Count(); ++i) {
    TArea* next = areas_.Item(i);
    if (next->Name() != TAreaList::SeparatorName && next->Type() != AreaType::Separator) {
      SelectArea(next);
      return;
    }
  }
}

void TMessageListWindow::ToggleMarked() {
  std::vector<int> selected = SelectedIndexes();
  if (selected.empty() && current_ >= 0) selected.push_back(current_);
  bool anyLacks = std::any_of(selected.begin(), selected.end(),
                              [this](int i) { return !view_.Entry(i).Has(MailStatus::Marked); });
  ChangeFlags(selected, MailStatus::Marked, anyLacks ? TFlagOp::Set : TFlagOp::Clear);
}

void TMessageListWindow::SetForcedCharset(std::optional<uint8_t> charset) {
  readingView_->SetForcedCharset(charset);
  encodingMenu_->SetCode(charset.value_or(0));
}

void TMessageListWindow::ChooseEncoding(int code) {
  if (!mail_) return;
  std::optional<uint8_t> charset;
  if (code != 0) charset = static_cast<uint8_t>(code);
  SetForcedCharset(charset);
  WriteEntryCharsets({current_}, charset);
}

void TMessageListWindow::WriteEntryCharsets(const std::vector<int>& indexes, std::optional<uint8_t> code) {
  if (!area_) return;
  for (int index : indexes) {
    if (!code) {
      area_->RefreshEntry(index);
      continue;
    }
    TMailHeader entry = area_->GetEntry(index);
    entry.Charset = *code;
    area_->SetEntry(index, entry);
  }
  RefreshThreads();
}

void TMessageListWindow::ShowAreaProperties() {
  std::vector<TArea*> selected = folderTree_->SelectedAreas();
  if (selected.size() == 1) TAreaProperties::ShowFor(*selected[0], areas_, uplinks_, textGroups_, charsets_, this);
}

void TMessageListWindow::DeleteAreas() {
  // The folder tree shows no separators; the fixed areas are never offered.
  QStringList names;
  for (TArea* area : folderTree_->SelectedAreas())
    if (area->Type() != AreaType::Badmail && area->Type() != AreaType::Dupes && area->Type() != AreaType::Netmail &&
        area->Type() != AreaType::Prototype)
      names << QString::fromStdU16String(TAreaList::ListName(area->Name()));
  if (!names.isEmpty() && TKillAreaAssistant(names, areas_, AreaReleaseHooks(), this).exec() == QDialog::Accepted)
    SaveConfiguration();
}

void TMessageListWindow::Compose(TMainCommand command) {
  TLinkUplinkSource uplinks(uplinks_);
  const TComposeContext context{areas_, textGroups_, uplinks, readingView_->DisplayCharset()};
  TComposeOutcome outcome = ComposeFor({command, area_, mail_.get(), current_,
                                        mail_ ? ShownForQuote(*readingView_, *mail_) : std::vector<TQuoteParagraph>{},
                                        folderTree_->SelectedAreas()},
                                       context);
  if (outcome.Draft) editors_->Open(std::move(*outcome.Draft));
  else if (!outcome.Refusal.isEmpty()) notifier_->ShowInfo(U16(outcome.Refusal));
}

void TMessageListWindow::OpenDirectory(const std::string& path) {
  if (!path.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// ---- events ------------------------------------------------------------------------

bool TMessageListWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == messagePane_ && event->type() == QEvent::Resize) UpdateCompact();
  if (listView_ && watched == listView_->viewport() && event->type() == QEvent::Resize) {
    FitColumns();
    emptyHint_->setGeometry(listView_->viewport()->rect());
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  bool plain = (key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == 0;
  if (watched == listView_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    ShowIndex(listView_->currentIndex().data(TMessageListModel::IndexRole).toInt());
    return true;
  }
  if (watched == folderTree_ && key->key() == Qt::Key_Escape) {
    (threadView_ ? threadTree_ : listView_)->setFocus();
    return true;
  }
  if (watched == readingView_) {
    if (key->key() == Qt::Key_Delete) {
      ToggleMarked();
      return true;
    }
    if (plain && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      int target = key->key() == Qt::Key_Left ? view_.List().Before(current_) : view_.List().After(current_);
      if (target >= 0) GotoMessage(target);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- layout and closing ------------------------------------------------------------------

void TMessageListWindow::RestoreLayout() {
  sortKey_ = SortKeyFromInt(registry_.ReadInteger(LayoutKey, "MessageListSortCol", 4));
  sortDescending_ = registry_.ReadInteger(LayoutKey, "MessageListSortDir", 1) != 0;
  QByteArray columns = ReadRegistryBytes(registry_, LayoutKey, "MessageListCols");
  int columnsSize = registry_.ReadInteger(LayoutKey, "MessageListColsSize", 0);
  if (!columns.isEmpty() && columns.size() == columnsSize) {
    QByteArray defaults = listView_->header()->saveState();
    // An unreadable state is ignored; the default columns stay.
    if (!listView_->header()->restoreState(columns)) listView_->header()->restoreState(defaults);
  }
  restoreGeometry(ReadRegistryBytes(registry_, FormKey, "Placement"));
  ClampToScreen();
  mainSplitter_->restoreState(ReadRegistryBytes(registry_, FormKey, "Splitter"));
  SetReadingRight(registry_.ReadInteger(FormKey, "ReadingPane", 0) == 1);
  contentSplitter_->restoreState(ReadRegistryBytes(registry_, FormKey, "ReadingSplitter"));
  SetThreadView(registry_.ReadInteger(FormKey, "ViewMode", 0) == 1);
  UpdateSortControls();
}

void TMessageListWindow::StoreLayout() {
  QByteArray columns = compact_ ? listColumns_ : ColumnState();
  WriteRegistryBytes(registry_, LayoutKey, "MessageListCols", columns);
  registry_.WriteInteger(LayoutKey, "MessageListColsSize", static_cast<int32_t>(columns.size()));
  registry_.WriteInteger(LayoutKey, "MessageListSortCol", static_cast<int32_t>(sortKey_));
  registry_.WriteInteger(LayoutKey, "MessageListSortDir", sortDescending_ ? 1 : 0);
  WriteRegistryBytes(registry_, FormKey, "Placement", saveGeometry());
  WriteRegistryBytes(registry_, FormKey, "Splitter", mainSplitter_->saveState());
  bool readingShown = contentSplitter_->widget(1)->isVisible();
  contentSplitter_->widget(1)->show();
  WriteRegistryBytes(registry_, FormKey, "ReadingSplitter", contentSplitter_->saveState());
  contentSplitter_->widget(1)->setVisible(readingShown);
  registry_.WriteInteger(FormKey, "ReadingPane", readingRight_ ? 1 : 0);
  registry_.WriteInteger(FormKey, "ViewMode", threadView_ ? 1 : 0);
}

void TMessageListWindow::SetNotifier(TUserNotifier* notifier) {
  notifier_ = notifier ? notifier : boxNotifier_.get();
  editors_->SetNotifier(notifier_);
  folderTree_->SetNotifier(*notifier_);
}

void TMessageListWindow::SetConfigurationHooks(TConfigurationHooks hooks) {
  configuration_ = std::move(hooks);
  UpdateCommands();
}

void TMessageListWindow::SaveConfiguration() {
  if (!configuration_.SaveConfiguration) return;
  try {
    configuration_.SaveConfiguration();
  } catch (const EHarbinet& e) {
    notifier_->ShowError(U16(MainText("Msg_ConfigSaveFailed", {QString::fromUtf8(e.what())})));
  }
}

void TMessageListWindow::ShowAddAreaAssistant() {
  addArea_->Restart();
  // Hidden and shown again, so it comes to the front.
  addArea_->hide();
  addArea_->show();
}

TAreaReleaseHooks TMessageListWindow::AreaReleaseHooks() {
  return {.ReleaseArea =
              [this](TArea* area) {
                if (area == area_) SelectArea(areas_.FindByName("NETMAIL"));
              },
          .WorkRunning = [this] { return MailRunning() || editors_->Saving(); },
          .AreasChanged = [this] { RebuildFolderTree(); }};
}

void TMessageListWindow::SetImportSetup(TImportSetup setup) {
  importSetup_ = std::move(setup);
  UpdateCommands();
}

void TMessageListWindow::StartImport() {
  if (!importSetup_ || closing_) return;
  auto [config, context] = importSetup_();
  importWindow_->StartImport(std::move(config), std::move(context));
}

void TMessageListWindow::SetExportSetup(TExportSetup setup) {
  exportSetup_ = std::move(setup);
  UpdateCommands();
}

void TMessageListWindow::SetNodelistReader(TNodelistLookup* reader) {
  nodelist_ = reader;
  UpdateCommands();
}

void TMessageListWindow::ShowNodelistSearch() {
  if (!nodelist_ || closing_) return;
  if (!nodelistWindow_) {
    nodelistWindow_ = new TNodelistLookupWindow(*nodelist_, this);
    nodelistWindow_->setAttribute(Qt::WA_DeleteOnClose);
    nodelistWindow_->setWindowFlag(Qt::Window);
  }
  nodelistWindow_->show();
  nodelistWindow_->raise();
}

void TMessageListWindow::StartExport() {
  if (!exportSetup_ || closing_) return;
  auto [config, context] = exportSetup_();
  exportWindow_->StartExport(std::move(config), std::move(context));
}

void TMessageListWindow::SetPollSetup(std::function<TPollSetup()> setup) {
  pollSetup_ = std::move(setup);
  UpdateCommands();
}

void TMessageListWindow::PollMailbox(int index) {
  if (!pollSetup_ || !exportSetup_ || closing_) return;
  TPollSetup poll = pollSetup_();
  if (index < 0 || index >= static_cast<int>(poll.Mailboxes.size())) return;
  poll.Mailboxes = {poll.Mailboxes[static_cast<size_t>(index)]};
  pollAfterScan_ = std::move(poll);
  StartExport();
}

bool TMessageListWindow::MailRunning() const { return importWindow_->Running() || exportWindow_->Running(); }

bool TMessageListWindow::WorkRunning() {
  std::erase_if(work_, [](const TWork& w) { return w.Object.isNull(); });
  return std::any_of(work_.begin(), work_.end(), [](const TWork& w) { return w.Running(); });
}

void TMessageListWindow::OnWorkFinished() {
  if (closing_ && !WorkRunning()) close();
}

void TMessageListWindow::closeEvent(QCloseEvent* event) {
  if (!editors_->CloseAll()) {
    event->ignore();
    return;
  }
  if (!WorkRunning()) {
    event->accept();
    return;
  }
  // Running work (an import, maintenance) must end first; its finished
  // signal closes again.
  closing_ = true;
  ShowAreaTexts();
  event->ignore();
}
