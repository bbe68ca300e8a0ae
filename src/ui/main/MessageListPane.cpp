#include "ui/main/MessageListPane.h"

#include "ui/common/ElidedLabel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/WinRegistry.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/RegistryBytes.h"
#include "ui/main/CompactRowDelegate.h"
#include "ui/main/ListColumnFit.h"
#include "ui/common/MainTexts.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/ThreadModel.h"

namespace {
const char* const LayoutKey = "Layout";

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


// The columns that give way to the subject, in the order they shrink.
constexpr TMessageListModel::TColumn GiveWayColumns[] = {TMessageListModel::ColTo, TMessageListModel::ColSize,
                                                         TMessageListModel::ColFrom};

}  // namespace

TMessageListPane::TMessageListPane(TMessageListModel* listModel, TThreadModel* threadModel, QWidget* parent)
    : QWidget(parent), listModel_(listModel), threadModel_(threadModel) {
  auto* layout = new QVBoxLayout(this);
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
  areaLabel_ = new TElidedLabel;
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
    sortMenu->addAction(QString(), this, [this, key] { emit SortChosen(key, false); });
  }
  sortButton_->setMenu(sortMenu);
  sortDirButton_ = new QToolButton;
  sortDirButton_->setObjectName(QStringLiteral("BtnSortDirection"));
  sortDirButton_->setAutoRaise(true);
  connect(sortDirButton_, &QToolButton::clicked, this, [this] { emit SortChosen(sortKey_, !sortDescending_); });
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
  // The button's pressed state tells whether the mask hides messages; a
  // click opens the mask's editor and does not toggle it.
  connect(filterButton_, &QToolButton::clicked, this, [this] {
    filterButton_->setChecked(!filterButton_->isChecked());
    emit FilterRequested();
  });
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
  for (auto [address, name] : {std::pair{TMessageListModel::ColFromAddr, TMessageListModel::ColFrom},
                               std::pair{TMessageListModel::ColToAddr, TMessageListModel::ColTo}}) {
    listView_->header()->resizeSection(address, 110);
    listView_->header()->setSectionHidden(address, true);
    listView_->header()->moveSection(listView_->header()->visualIndex(address),
                                     listView_->header()->visualIndex(name) + 1);
  }
  listView_->viewport()->installEventFilter(this);
  for (TMessageListModel::TColumn column : GiveWayColumns)
    columnWants_[column] = listView_->header()->sectionSize(column);
  connect(listView_->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (fitting_ || size == 0) return;
    for (TMessageListModel::TColumn column : GiveWayColumns)
      if (section == column) columnWants_[column] = size;
  });
  connect(listView_->header(), &QHeaderView::sectionClicked, this, &TMessageListPane::OnHeaderClicked);
  columnMenu_ = new QMenu(listView_);
  columnMenu_->setObjectName(QStringLiteral("MnListColumns"));
  listView_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView_->header(), &QHeaderView::customContextMenuRequested, this, &TMessageListPane::ShowColumnMenu);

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
  messageStack_->addWidget(listView_);
  messageStack_->addWidget(threadTree_);
  layout->addWidget(messageStack_, 1);
}

TMessageListPane::~TMessageListPane() {
  // The header's last resizes, while the pane is taken down, are no choice of the user.
  disconnect(listView_->header(), nullptr, this, nullptr);
}

void TMessageListPane::ShowThreads(bool threads) {
  threadView_ = threads;
  messageStack_->setCurrentWidget(threads ? static_cast<QWidget*>(threadTree_) : listView_);
}

void TMessageListPane::SetSortOrder(TSortKey key, bool descending) {
  sortKey_ = key;
  sortDescending_ = descending;
}

void TMessageListPane::UpdateSortControls() {
  sortButton_->setText(MainText("MSG_SortedBy", {SortCaption(sortKey_)}));
  // The arrow the list header draws for the same order: Qt's header shows a
  // descending order with the arrow up.
  sortDirButton_->setArrowType(sortDescending_ ? Qt::UpArrow : Qt::DownArrow);
  listView_->header()->setSortIndicator(static_cast<int>(sortKey_),
                                        sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  for (QWidget* w : {static_cast<QWidget*>(sortButton_), static_cast<QWidget*>(sortDirButton_)})
    w->setVisible(!threadView_);
  filterButton_->setEnabled(filterAvailable_ && !threadView_);
}

void TMessageListPane::SetFilterAvailable(bool available) {
  filterAvailable_ = available;
  UpdateSortControls();
}

void TMessageListPane::OnHeaderClicked(int section) {
  if (section < 1 || section > 6) {
    UpdateSortControls();
    return;
  }
  auto key = static_cast<TSortKey>(section);
  emit SortChosen(key, key == sortKey_ ? !sortDescending_ : false);
}

void TMessageListPane::SetAreaName(const QString& name) { areaLabel_->SetFullText(name); }

void TMessageListPane::ShowFiltered(int hidden) {
  filterButton_->setChecked(hidden > 0);
  filterButton_->setText(hidden > 0 ? MainText("MSG_Btn_Filtered", {QString::number(hidden)})
                                    : MainText("MSG_Btn_Unfiltered"));
}

void TMessageListPane::ShowEmptyHint(bool shown) {
  emptyHint_->setVisible(shown);
  emptyHint_->setText(MainText("Msg_FirstSteps"));
  emptyHint_->setGeometry(listView_->viewport()->rect());
}

void TMessageListPane::Retranslate() {
  QList<QAction*> sortActions = sortButton_->menu()->actions();
  for (qsizetype i = 0; i < sortActions.size(); ++i) sortActions[i]->setText(MainText(SortChoices[i].TextKey));
}

void TMessageListPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateCompact();
}

bool TMessageListPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listView_->viewport() && event->type() == QEvent::Resize) {
    FitColumns();
    emptyHint_->setGeometry(listView_->viewport()->rect());
  }
  return QWidget::eventFilter(watched, event);
}

void TMessageListPane::UpdateCompact() {
  bool compact = width() < window()->width() / 3;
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
    ApplyAddressColumns();
    header->show();
    listView_->setAlternatingRowColors(true);
  }
  compact_ = compact;
  filterButton_->setVisible(!compact);
  --fitting_;
  FitColumns();
  listView_->doItemsLayout();
}

void TMessageListPane::ShowAddressColumns(bool shown) {
  addressColumns_ = shown;
  // The compact rows show no columns; leaving them applies the choice.
  if (compact_) return;
  ApplyAddressColumns();
  FitColumns();
}

void TMessageListPane::ApplyAddressColumns() {
  ++fitting_;
  for (int column : {TMessageListModel::ColFromAddr, TMessageListModel::ColToAddr})
    listView_->header()->setSectionHidden(column, !addressColumns_);
  --fitting_;
}

void TMessageListPane::FitColumns() {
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

QByteArray TMessageListPane::ColumnState() {
  QHeaderView* header = listView_->header();
  ++fitting_;
  for (TMessageListModel::TColumn column : GiveWayColumns)
    if (!header->isSectionHidden(column)) header->resizeSection(column, columnWants_[column]);
  QByteArray state = header->saveState();
  --fitting_;
  FitColumns();
  return state;
}

void TMessageListPane::ShowColumnMenu(const QPoint& position) {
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

void TMessageListPane::RestoreLayout(const TWinRegistry& registry) {
  sortKey_ = SortKeyFromInt(registry.ReadInteger(LayoutKey, "MessageListSortCol", 4));
  sortDescending_ = registry.ReadInteger(LayoutKey, "MessageListSortDir", 1) != 0;
  QByteArray columns = ReadRegistryBytes(registry, LayoutKey, "MessageListCols");
  int columnsSize = registry.ReadInteger(LayoutKey, "MessageListColsSize", 0);
  if (!columns.isEmpty() && columns.size() == columnsSize) {
    QByteArray defaults = listView_->header()->saveState();
    // An unreadable state is ignored; the default columns stay.
    if (!listView_->header()->restoreState(columns)) listView_->header()->restoreState(defaults);
  }
}

void TMessageListPane::StoreLayout(TWinRegistry& registry) {
  QByteArray columns = compact_ ? listColumns_ : ColumnState();
  WriteRegistryBytes(registry, LayoutKey, "MessageListCols", columns);
  registry.WriteInteger(LayoutKey, "MessageListColsSize", static_cast<int32_t>(columns.size()));
  registry.WriteInteger(LayoutKey, "MessageListSortCol", static_cast<int32_t>(sortKey_));
  registry.WriteInteger(LayoutKey, "MessageListSortDir", sortDescending_ ? 1 : 0);
}
