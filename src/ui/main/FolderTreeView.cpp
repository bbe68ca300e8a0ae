#include "ui/main/FolderTreeView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>

#include "core/UserNotifier.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/MainTexts.h"
#include "ui/main/FolderTreeModel.h"

TFolderTreeView::TFolderTreeView(TAreaList& areas, const TLinkList& uplinks, const std::filesystem::path& layoutFile,
                                 TUserNotifier& notifier, QWidget* parent)
    : QTreeView(parent),
      model_(new TFolderTreeModel(areas, uplinks, layoutFile, notifier, this)),
      notifier_(&notifier),
      addFolder_(new QAction(QString::fromUtf8("Neuer Gliederungsordner ..."), this)),
      rename_(new QAction(QString::fromUtf8("Umbenennen"), this)),
      sort_(new QAction(QString::fromUtf8("Inhalt sortieren"), this)),
      deleteFolder_(new QAction(QString::fromUtf8("Gliederungsordner löschen"), this)) {
  setObjectName(QStringLiteral("FolderTree"));
  addFolder_->setObjectName(QStringLiteral("AcAddFolder"));
  rename_->setObjectName(QStringLiteral("AcRenameFolder"));
  sort_->setObjectName(QStringLiteral("AcSortFolderContents"));
  deleteFolder_->setObjectName(QStringLiteral("AcDeleteFolder"));
  rename_->setShortcut(Qt::Key_F2);
  rename_->setShortcutContext(Qt::WidgetShortcut);
  addAction(rename_);
  connect(addFolder_, &QAction::triggered, this, &TFolderTreeView::AddFolder);
  connect(rename_, &QAction::triggered, this, &TFolderTreeView::RenameNode);
  connect(sort_, &QAction::triggered, this, &TFolderTreeView::SortFolder);
  connect(deleteFolder_, &QAction::triggered, this, &TFolderTreeView::DeleteFolder);

  setModel(model_);
  setUniformRowHeights(true);
  // A name cut short keeps its start, which readers scan (the whole name is
  // the tool tip). A narrow indent leaves tags two folders deep (a group of
  // favourites) their room.
  setTextElideMode(Qt::ElideRight);
  setIndentation(14);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(TFolderTreeModel::ColName, QHeaderView::Stretch);
  header()->setSectionResizeMode(TFolderTreeModel::ColUnread, QHeaderView::ResizeToContents);

  connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    if (TArea* area = model_->AreaAt(index)) Choose(area);
  });
  connect(this, &QTreeView::activated, this, [this](const QModelIndex& index) {
    if (TArea* area = model_->AreaAt(index)) Choose(area);
  });
  openTimer_.setSingleShot(true);
  openTimer_.setInterval(OpenDelay);
  connect(&openTimer_, &QTimer::timeout, this, [this] {
    // A selection widened with Shift or Ctrl is for the area commands.
    TArea* area = model_->AreaAt(currentIndex());
    if (area && area != chosen_ && selectionModel()->selectedRows().size() <= 1) Choose(area);
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TFolderTreeView::OnCurrentChanged);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    UpdateActions();
    emit SelectionChanged();
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TFolderTreeView::UpdateActions);
  connect(model_, &TFolderTreeModel::MessagesDropped, this, &TFolderTreeView::MessagesDropped);
  connect(model_, &TFolderTreeModel::AreaRenamed, this, &TFolderTreeView::AreaRenamed);
  // A folder added anywhere (placement of a new uplink's areas) shows open.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    for (int row = first; row <= last; ++row) expand(model_->index(row, 0, parent));
  });

  model_->Load();
  expandAll();
  UpdateActions();

  auto* lang = new TsmlFormLangRes(this, "TFolderTreeView");
  lang->Retranslate = [this] { model_->Retranslate(); };
  lang->Apply();
}

void TFolderTreeView::SetNotifier(TUserNotifier& notifier) {
  notifier_ = &notifier;
  model_->SetNotifier(notifier);
}

void TFolderTreeView::Rebuild() { model_->Rebuild(); }

void TFolderTreeView::RefreshArea(const TArea* area) { model_->RefreshArea(area); }

void TFolderTreeView::FocusArea(const TArea* area) {
  chosen_ = area;
  QModelIndex index = model_->IndexOfArea(area);
  if (!index.isValid()) return;
  ++focusing_;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  --focusing_;
  scrollTo(index);
}

void TFolderTreeView::Choose(TArea* area) {
  openTimer_.stop();
  chosen_ = area;
  emit AreaChosen(area);
}

void TFolderTreeView::OnCurrentChanged(const QModelIndex& current) {
  openTimer_.stop();
  if (!focusing_ && hasFocus() && model_->AreaAt(current)) openTimer_.start();
}

std::vector<TArea*> TFolderTreeView::SelectedAreas() const {
  std::vector<TArea*> areas;
  for (const QModelIndex& index : selectionModel()->selectedRows(TFolderTreeModel::ColName))
    if (TArea* area = model_->AreaAt(index)) areas.push_back(area);
  return areas;
}

std::vector<TArea*> TFolderTreeView::AreasInTreeOrder() const {
  std::vector<TArea*> areas;
  std::vector<const TFolderNode*> pending{&model_->Root()};
  while (!pending.empty()) {
    const TFolderNode* node = pending.back();
    pending.pop_back();
    if (node->Area) areas.push_back(node->Area);
    for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) pending.push_back(child->get());
  }
  return areas;
}

QString TFolderTreeView::DisplayName(const TArea* area) const { return model_->AreaDisplayName(*area); }

int TFolderTreeView::FittingWidth() const {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
  return indentation() + icon + metrics.horizontalAdvance(QStringLiteral("Z2.HARDWARE.ANNOUNCE 999")) +
         style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * metrics.averageCharWidth();
}

QModelIndex TFolderTreeView::SingleSelectedFolder() const {
  QModelIndexList rows = selectionModel()->selectedRows(TFolderTreeModel::ColName);
  return rows.size() == 1 && model_->IsFolder(rows.front()) ? rows.front() : QModelIndex();
}

void TFolderTreeView::UpdateActions() {
  rename_->setEnabled(currentIndex().isValid());
  bool folder = SingleSelectedFolder().isValid();
  sort_->setEnabled(folder);
  deleteFolder_->setEnabled(folder);
}

void TFolderTreeView::AddFolder() {
  QModelIndex folder = model_->AddFolder(currentIndex().siblingAtColumn(TFolderTreeModel::ColName));
  setCurrentIndex(folder);
  edit(folder);
}

void TFolderTreeView::RenameNode() {
  QModelIndex index = currentIndex();
  if (index.isValid()) edit(index.siblingAtColumn(TFolderTreeModel::ColName));
}

void TFolderTreeView::SortFolder() {
  QModelIndex folder = SingleSelectedFolder();
  if (folder.isValid()) model_->SortFolder(folder);
}

void TFolderTreeView::DeleteFolder() {
  QModelIndex folder = SingleSelectedFolder();
  if (!folder.isValid()) return;
  QString question = LangText(FolderTreeTexts(), "MSG_ConfirmDeleteFolder", {folder.data().toString()});
  if (notifier_->AskYesNo(question.toStdU16String())) model_->DeleteFolder(folder);
}

void TFolderTreeView::contextMenuEvent(QContextMenuEvent* event) {
  UpdateActions();
  QMenu menu(this);
  if (!SelectedAreas().empty()) {
    menu.addActions(areaActions_);
    menu.addSeparator();
  }
  menu.addAction(addFolder_);
  menu.addAction(rename_);
  menu.addAction(sort_);
  menu.addSeparator();
  menu.addAction(deleteFolder_);
  menu.exec(event->globalPos());
}
