#include "ui/main/MessageListWindow.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include "areamgr/LinkList.h"
#include "core/Errors.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/WinRegistry.h"
#include "msgbase/search/SearchRequest.h"
#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaList.h"
#include "ui/areamgr/AddAreaAssistant.h"
#include "ui/common/BoxNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"
#include "ui/common/RegistryBytes.h"
#include "ui/common/WindowPlacement.h"
#include "ui/contacts/ContactsView.h"
#include "ui/editor/OpenEditors.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/FolderTreeView.h"
#include "ui/main/ReadingKeys.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageListPane.h"
#include "ui/main/OutboundView.h"
#include "ui/main/MainSearch.h"
#include "ui/main/ReadingView.h"
#include "ui/main/RowScroll.h"
#include "ui/main/ThreadModel.h"
#include "ui/msgbase/AreaMaskEditor.h"
#include "ui/msgbase/CharsetSubMenuController.h"
#include "nodelist/NodelistLookup.h"
#include "ui/nodelist/NodelistLookupWindow.h"

namespace {
const char* const FormKey = "Forms\\MainForm";

std::u16string U16(const QString& s) { return s.toStdU16String(); }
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
  actions_ = new TMainActions(*this, charsets_, settings_, [this] { return mailWork_->PollTargets(); });
  connect(actions_, &TMainActions::EncodingChosen, this, &TMessageListWindow::ChooseEncoding);
  connect(actions_, &TMainActions::PollChosen, this, &TMessageListWindow::PollMailbox);
  connect(actions_, &TMainActions::LanguageChosen, this, &TMessageListWindow::ApplyLanguage);
  mailWork_ = new TMailWorkController(this);
  connect(mailWork_, &TMailWorkController::AreaChanged, this, &TMessageListWindow::RefreshAreaNode);
  connect(mailWork_, &TMailWorkController::ImportEnded, this, &TMessageListWindow::RebuildFolderTree,
          Qt::QueuedConnection);
  connect(mailWork_, &TMailWorkController::ImportEnded, this, &TMessageListWindow::RefreshMessageList,
          Qt::QueuedConnection);
  connect(mailWork_, &TMailWorkController::ExportEnded, this, &TMessageListWindow::RefreshMessageList,
          Qt::QueuedConnection);
  connect(mailWork_, &TMailWorkController::ExportEnded, this, &TMessageListWindow::RefreshOutboundView,
          Qt::QueuedConnection);
  connect(mailWork_, &TMailWorkController::SessionEnded, this, &TMessageListWindow::RefreshOutboundView);
  connect(mailWork_, &TMailWorkController::AllWorkEnded, this, &TMessageListWindow::close);
  addArea_ = new TAddAreaAssistant(areas_, uplinks_, this);
  addArea_->SetWorkRunning([this] { return mailWork_->MailRunning(); });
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
  // Where the message went, for 15 s over the area's counts.
  connect(editors_, &TOpenEditors::Sent, this,
          [this](const QString& note) { statusBar()->showMessage(note, 15000); });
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
  // The list and the reader share a change of the window's size alike.
  contentSplitter_->setStretchFactor(0, 1);
  contentSplitter_->setStretchFactor(1, 1);
  mainSplitter_->addWidget(contentSplitter_);
  mainSplitter_->setStretchFactor(0, 0);
  mainSplitter_->setStretchFactor(1, 1);
  // The folder pane gives way down to a few letters, never out of sight.
  mainSplitter_->setChildrenCollapsible(false);
  sideTabs_->setMinimumWidth(sideTabs_->fontMetrics().averageCharWidth() * 6);
  mainSplitter_->setSizes({folderTree_->FittingWidth(), 830});
  setCentralWidget(mainSplitter_);

  actions_->CreateMenus();
  actions_->CreateToolBar();
  for (QWidget* pane : {static_cast<QWidget*>(messagePane_), static_cast<QWidget*>(readingView_)}) {
    pane->addAction(Action(TMainCommand::AcCopy));
    pane->addAction(Action(TMainCommand::AcSelectAll));
  }
  messagePane_->addAction(Action(TMainCommand::AcDelete));
  folderTree_->SetAreaActions({Action(TMainCommand::AcWriteToAreas), Action(TMainCommand::AcAreaCatchup),
                               Action(TMainCommand::AcMaintainAreas), Action(TMainCommand::AcAreaDelete),
                               Action(TMainCommand::AcFolderProperties)});
  search_ = new TMainSearch(*this, areas_, *readingView_);
  ConnectCommands();
  ConnectContactCommands();
  CreateContextMenus();
  statusText_ = new QLabel(this);
  statusBar()->addWidget(statusText_, 1);
  CentreSecondaryWindows();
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
  connect(folderTree_, &TFolderTreeView::MessagesDropped, this, &TMessageListWindow::TransferMessages);
  connect(folderTree_, &TFolderTreeView::AreaRenamed, this, [this](TArea* area) {
    if (area == area_) ShowAreaTexts();
  });
  contacts_ = new TContactsView;
  outbound_ = new TOutboundView;
  outbound_->addActions({Action(TMainCommand::AcRemoveFromOutbound), Action(TMainCommand::AcRescan)});
  connect(outbound_, &QTreeWidget::currentItemChanged, this, &TMessageListWindow::UpdateCommands);
  connect(outbound_, &TOutboundView::PollRequested, mailWork_, &TMailWorkController::PollAddress);
  sideTabs_->addTab(folderTree_, QString());
  sideTabs_->addTab(contacts_, QString());
  sideTabs_->addTab(outbound_, QString());
  return sideTabs_;
}

QWidget* TMessageListWindow::CreateMessagePane() {
  messagePane_ = new TMessageListPane(listModel_, threadModel_);
  listView_ = messagePane_->List();
  threadTree_ = messagePane_->Threads();
  connect(messagePane_, &TMessageListPane::SortChosen, this, &TMessageListWindow::SetSort);
  connect(messagePane_, &TMessageListPane::FilterRequested, this, [this] {
    if (area_) EditAreaMask(*area_, TAreaMask::Display, this, [this] { RefreshMessageList(); });
  });
  for (QTreeView* view : {listView_, threadTree_}) {
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) { OnCurrentRowChanged(index); });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMessageListWindow::UpdateCommands);
  }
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


TMainWindowState TMessageListWindow::State() const {
  TMainWindowState s;
  s.HasArea = area_ != nullptr;
  s.AreaType = area_ ? area_->Type() : 0;
  s.HasMessage = current_ >= 0 && current_ < view_.Count();
  s.MessageOwn = s.HasMessage && view_.Entry(current_).Has(MailStatus::Own);
  s.SelectedMessages = static_cast<int>(SelectedIndexes().size());
  s.AreaMessages = view_.Count();
  s.ThreadView = ThreadViewShown();
  for (TArea* area : folderTree_->SelectedAreas()) s.SelectedAreaTypes.push_back(area->Type());
  s.OutboundRowSelected = outbound_->FileRowChosen();
  s.ContactSelected = contacts_->currentItem() != nullptr;
  s.HasAddressBook = contacts_->Book() != nullptr;
  s.CanImport = mailWork_->CanImport();
  s.CanExport = mailWork_->CanExport();
  s.CanPoll = mailWork_->CanPoll();
  s.HasNodelist = nodelist_ != nullptr;
  s.HasSettingsWindow = configuration_.SettingsWindow != nullptr;
  s.CanUndoDelete = !lastDeleted_.empty();
  return s;
}

void TMessageListWindow::UpdateCommands() {
  TMainCommandStates states = CommandStates(State());
  for (int i = 0; i < MainCommandCount; ++i)
    Action(static_cast<TMainCommand>(i))->setEnabled(states[static_cast<size_t>(i)]);
  Action(TMainCommand::MnShowList)->setChecked(!ThreadViewShown());
  Action(TMainCommand::MnShowTree)->setChecked(ThreadViewShown());
  Action(TMainCommand::AcRight)->setChecked(readingRight_);
  Action(TMainCommand::AcBottom)->setChecked(!readingRight_);
  actions_->EncodingMenu()->Menu()->setEnabled(mail_ != nullptr);
  UpdateEmptyHint();
}

void TMessageListWindow::UpdateEmptyHint() {
  messagePane_->ShowEmptyHint(area_ && view_.Count() == 0 && uplinks_.Count() == 0);
}

// ---- areas and messages ----------------------------------------------------------------

QString TMessageListWindow::AreaDisplayName(const TArea* area) const { return folderTree_->DisplayName(area); }

QWidget* TMessageListWindow::ReadingView() const { return readingView_; }
bool TMessageListWindow::ThreadViewShown() const { return messagePane_->ThreadsShown(); }
QWidget* TMessageListWindow::FolderTree() const { return folderTree_; }
QString TMessageListWindow::StatusText() const { return statusText_->text(); }

void TMessageListWindow::SelectArea(TArea* area) {
  if (area == area_) return;
  // A delete can be taken back while its area stays shown.
  lastDeleted_.clear();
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

TDisplayList::TFilter TMessageListWindow::DisplayFilter() const {
  if (!area_) return {};
  TSearchRequest mask = RequestFromStoredKey(area_->Settings().Masks.DisplayMask, DisplayMaskRequest());
  if (!mask.IsActive()) return {};
  const int64_t today = TodayLocal();
  return [mask = std::move(mask), today](const TMailHeader& record) { return mask.MatchesEntry(record, today); };
}

void TMessageListWindow::RefreshMessageList() {
  TViewPlace place = SavePlace();
  current_ = -1;
  ++syncing_;
  view_.Reload(area_, DisplayFilter(), messagePane_->SortKey(), messagePane_->SortDescending(), U16(MainText("Msg_To")));
  listModel_->Reset();
  threadModel_->Reset();
  --syncing_;
  messagePane_->SetFilterAvailable(area_ != nullptr);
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
  QTreeView* active = ThreadViewShown() ? threadTree_ : listView_;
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
  QTreeView* active = ThreadViewShown() ? threadTree_ : listView_;
  QModelIndex top = ThreadViewShown() ? threadModel_->IndexOf(place.TopIndex) : listModel_->IndexOf(place.TopIndex);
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

void TMessageListWindow::RefreshOutboundView() { outbound_->Refresh(settings_); }

void TMessageListWindow::RemoveFromOutbound() { outbound_->RemoveCurrent(*notifier_, settings_); }

void TMessageListWindow::ApplyLanguage(const QString& name) {
  settings_.Language = name.toStdString();
  SwitchLanguage(LoadLanguage(LanguageDirectory(), settings_.Language));
}

void TMessageListWindow::Retranslate() {
  listModel_->SetHeaderTexts({QString(), MainText("Lv_List_From"), MainText("Lv_List_To"),
                              MainText("Lv_List_Subject"), MainText("Lv_List_Sent"), MainText("Lv_List_Received"),
                              MainText("Lv_List_Size"), MainText("Lv_List_Charset"),
                              MainText("Lv_List_FromAddress"), MainText("Lv_List_ToAddress")});
  threadModel_->SetTexts(MainText("Msg_To"), MainText("Msg_Unread"));
  sideTabs_->setTabText(0, MainText("Caption_Folders"));
  sideTabs_->setTabText(1, MainText("Caption_Contacts"));
  sideTabs_->setTabText(2, MainText("Caption_Outbound"));
  contacts_->setHeaderLabels(
      {MainText("Lv_Contacts_Name"), MainText("Lv_Contacts_Address"), MainText("Lv_Contacts_EMail")});
  outbound_->Retranslate();
  // The rows are composed anew; the first time, at start, this is the first scan.
  RefreshOutboundView();
  messagePane_->Retranslate();
  ShowAreaTexts();
  messagePane_->UpdateSortControls();
  UpdateStatusLine();
  // Thread captions and the reading pane's labels are composed as they are
  // built: the list is built again and the message shown again.
  if (area_) RefreshMessageList();
  else RedisplayMessage();
}

void TMessageListWindow::ShowAreaTexts() {
  QString name = area_ ? AreaDisplayName(area_) : QString();
  messagePane_->SetAreaName(area_ ? name : MainText("Msg_NoArea"));
  if (mailWork_->Closing()) setWindowTitle(MainText("Msg_WaitAutoProcesses"));
  else setWindowTitle(area_ ? name + QStringLiteral(" - Harbinet") : QStringLiteral("Harbinet"));
  listModel_->SetCompactTexts(MainText("MSG_CompactAddress", {QStringLiteral("%1"), QStringLiteral("%2")}),
                              area_ ? area_->Type() : 0);
  messagePane_->ShowAddressColumns(area_ && area_->Type() == AreaType::Netmail);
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
    parts << QString::number(counters.UnreadToUserCount) + QLatin1Char(' ') + MainText("Msg_UnreadToSysop");
  if (!parts.isEmpty()) text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
  int hidden = view_.List().HiddenCount();
  if (hidden > 0) text += MainText("Msg_Filtered", {QString::number(hidden), QString::number(view_.List().Count())});
  statusText_->setText(text);
  messagePane_->ShowFiltered(hidden);
}

void TMessageListWindow::SetSort(TSortKey key, bool descending) {
  messagePane_->SetSortOrder(key, descending);
  std::vector<int> selected = SelectedIndexes();
  ++syncing_;
  view_.Resort(DisplayFilter(), key, descending);
  listModel_->Reset();
  --syncing_;
  SelectIndexes(selected);
  messagePane_->UpdateSortControls();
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
    ScrollToReadingRow(*listView_, row);
  }
  QModelIndex node = threadModel_->IndexOf(index);
  if (node.isValid()) {
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) threadTree_->expand(p);
    threadTree_->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    ScrollToReadingRow(*threadTree_, node);
  }
  --syncing_;
}

std::vector<int> TMessageListWindow::SelectedIndexes() const {
  QItemSelectionModel* selection = (ThreadViewShown() ? threadTree_ : listView_)->selectionModel();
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
  QTreeView* target = ThreadViewShown() ? threadTree_ : listView_;
  QItemSelection selection;
  for (int i : indexes) {
    QModelIndex item = ThreadViewShown() ? threadModel_->IndexOf(i) : listModel_->IndexOf(i);
    if (item.isValid()) selection.select(item, item);
  }
  target->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QModelIndex focused = ThreadViewShown() ? threadModel_->IndexOf(current_) : listModel_->IndexOf(current_);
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
  if (threads == ThreadViewShown()) {
    UpdateCommands();
    return;
  }
  std::vector<int> selected = SelectedIndexes();
  messagePane_->ShowThreads(threads);
  SelectIndexes(selected);
  messagePane_->UpdateSortControls();
  UpdateCommands();
}

void TMessageListWindow::SetReadingRight(bool right) {
  readingRight_ = right;
  contentSplitter_->setOrientation(right ? Qt::Horizontal : Qt::Vertical);
  // Beside or below, the list and the reader share the room about evenly.
  int total = right ? contentSplitter_->width() : contentSplitter_->height();
  contentSplitter_->setSizes({total / 2, total - total / 2});
  UpdateCommands();
}

void TMessageListWindow::ClampToScreen() {
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  QSize frameExtra = frameGeometry().size() - geometry().size();
  // Before its first showing the window has no frame yet: the title bar is reckoned in.
  if (frameExtra.isNull()) frameExtra = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  resize(size().boundedTo(available.size() - frameExtra));
  const QRect frame = frameGeometry();
  move(std::clamp(frame.x(), available.left(), available.right() + 1 - frame.width()),
       std::clamp(frame.y(), available.top(), available.bottom() + 1 - frame.height()));
}


// ---- events ------------------------------------------------------------------------

bool TMessageListWindow::eventFilter(QObject* watched, QEvent* event) {
  // Space is read here before it is the shortcut of "next unread": it pages first.
  if (IsReadOnKey(watched, event)) {
    if (event->type() == QEvent::KeyPress) ReadOn();
    event->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  bool plain = (key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == 0;
  if (watched == listView_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    ShowIndex(listView_->currentIndex().data(TMessageListModel::IndexRole).toInt());
    return true;
  }
  if (watched == folderTree_ && key->key() == Qt::Key_Escape) {
    (ThreadViewShown() ? threadTree_ : listView_)->setFocus();
    return true;
  }
  if (plain && (watched == listView_ || watched == threadTree_ || watched == readingView_)) {
    if (const std::optional<TMainCommand> command = ReadingKeyCommand(key->key())) {
      if (QAction* action = Action(*command); action->isEnabled()) action->trigger();
      return true;
    }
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
  messagePane_->RestoreLayout(registry_);
  if (!restoreGeometry(ReadRegistryBytes(registry_, FormKey, "Placement"))) {
    // No placement kept yet: a roomy window in the middle of the screen.
    resize(1100, 720);
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  }
  ClampToScreen();
  Action(TMainCommand::AcToggleKludges)->setChecked(registry_.ReadInteger(FormKey, "ShowKludges", 0) == 1);
  mainSplitter_->restoreState(ReadRegistryBytes(registry_, FormKey, "Splitter"));
  SetReadingRight(registry_.ReadInteger(FormKey, "ReadingPane", 0) == 1);
  contentSplitter_->restoreState(ReadRegistryBytes(registry_, FormKey, "ReadingSplitter"));
  SetThreadView(registry_.ReadInteger(FormKey, "ViewMode", 0) == 1);
  messagePane_->UpdateSortControls();
}

TArea* TMessageListWindow::StartArea() const {
  TArea* last = areas_.FindByName(registry_.ReadString(FormKey, "LastArea", std::string()));
  return last && last->Type() != AreaType::Separator ? last : areas_.FindByName("NETMAIL");
}

void TMessageListWindow::StoreLayout() {
  messagePane_->StoreLayout(registry_);
  if (area_) registry_.WriteString(FormKey, "LastArea", area_->Name());
  WriteRegistryBytes(registry_, FormKey, "Placement", saveGeometry());
  WriteRegistryBytes(registry_, FormKey, "Splitter", mainSplitter_->saveState());
  bool readingShown = contentSplitter_->widget(1)->isVisible();
  contentSplitter_->widget(1)->show();
  WriteRegistryBytes(registry_, FormKey, "ReadingSplitter", contentSplitter_->saveState());
  contentSplitter_->widget(1)->setVisible(readingShown);
  registry_.WriteInteger(FormKey, "ReadingPane", readingRight_ ? 1 : 0);
  registry_.WriteInteger(FormKey, "ViewMode", ThreadViewShown() ? 1 : 0);
  registry_.WriteInteger(FormKey, "ShowKludges", Action(TMainCommand::AcToggleKludges)->isChecked() ? 1 : 0);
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
          .WorkRunning = [this] { return mailWork_->MailRunning() || editors_->Saving() || search_->Searching(); },
          .AreasChanged = [this] { RebuildFolderTree(); }};
}

void TMessageListWindow::SetImportSetup(TImportSetup setup) {
  mailWork_->SetImportSetup(std::move(setup));
  UpdateCommands();
}

void TMessageListWindow::SetExportSetup(TExportSetup setup) {
  mailWork_->SetExportSetup(std::move(setup));
  UpdateCommands();
}

void TMessageListWindow::SetNodelistReader(TNodelistLookup* reader) {
  nodelist_ = reader;
  editors_->SetNodelistReader(reader);
  UpdateCommands();
}

void TMessageListWindow::ShowNodelistSearch() {
  if (!nodelist_ || mailWork_->Closing()) return;
  if (!nodelistWindow_) {
    nodelistWindow_ = new TNodelistLookupWindow(*nodelist_, this);
    nodelistWindow_->SetNodeActions(nodeActions_);
    nodelistWindow_->setAttribute(Qt::WA_DeleteOnClose);
    nodelistWindow_->setWindowFlag(Qt::Window);
  }
  nodelistWindow_->show();
  nodelistWindow_->raise();
}

TNodelistLookupWindow* TMessageListWindow::NodelistWindow() const { return nodelistWindow_; }

void TMessageListWindow::PollNode() {
  if (!nodelist_ || mailWork_->Closing()) return;
  TNodelistLookupWindow lookup(*nodelist_, this);
  if (lookup.SelectNode(MainText("Msg_PollNodeDlgCaption"))) mailWork_->PollAddress(lookup.SelectedAddress());
}

void TMessageListWindow::ShowNodelistFor(const TFidoAddr& address) {
  ShowNodelistSearch();
  if (!nodelistWindow_) return;
  TSearchCriteria criteria;
  criteria.Zone = address.Zone;
  criteria.Net = address.Net;
  criteria.Node = address.Node;
  criteria.Point = address.Point;
  nodelistWindow_->SetCriteria(criteria);
  nodelistWindow_->StartSearch();
}

void TMessageListWindow::LookUpSender() {
  if (!mail_ || !nodelist_) return;
  TFidoAddr address = mail_->Header.OrigAddr;
  if (nodelist_->FindAddress(address) < 0) {
    address.Point = 0;
    if (nodelist_->FindAddress(address) < 0) {
      notifier_->ShowInfo(
          MainText("Msg_NoNodelistEntryFor", {QString::fromStdString(AddrToStr(mail_->Header.OrigAddr))})
              .toStdU16String());
      return;
    }
  }
  ShowNodelistFor(address);
}

void TMessageListWindow::LookUpReceiver() {
  if (!mail_) return;
  ShowNodelistSearch();
  if (!nodelistWindow_) return;
  TSearchCriteria criteria;
  criteria.Sysop = UpperAscii(mail_->StoredToName());
  nodelistWindow_->SetCriteria(criteria);
  nodelistWindow_->StartSearch();
}

void TMessageListWindow::SetPollSetup(std::function<TPollSetup()> setup) {
  mailWork_->SetPollSetup(std::move(setup));
  UpdateCommands();
}

void TMessageListWindow::closeEvent(QCloseEvent* event) {
  if (!editors_->CloseAll()) {
    event->ignore();
    return;
  }
  if (!mailWork_->WorkRunning()) {
    event->accept();
    emit Closed();
    return;
  }
  // Running work (an import, maintenance) must end first; its finished
  // signal closes again.
  mailWork_->BeginClosing();
  ShowAreaTexts();
  event->ignore();
}
