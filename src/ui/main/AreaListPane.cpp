#include "ui/main/AreaListPane.h"

#include <QHeaderView>

#include "msgbase/AreaList.h"
#include "ui/main/MainTexts.h"

namespace {
TArea* AreaOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TArea*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}
}  // namespace

TAreaListPane::TAreaListPane(TAreaList& areas, QWidget* parent) : QTreeWidget(parent), areas_(areas) {
  setObjectName(QStringLiteral("FolderTree"));
  setColumnCount(2);
  setHeaderLabels({MainText("Caption_Folders"), MainText("Caption_Unread")});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (TArea* area = AreaOf(item)) emit AreaChosen(area);
  });
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (TArea* area = AreaOf(item)) emit AreaChosen(area);
  });
  Rebuild();
}

void TAreaListPane::Fill(QTreeWidgetItem* item, int position) {
  TAreaListRow row = areas_.ListRow(position);
  TArea& area = *areas_.Item(position);
  item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(row.Separator ? nullptr : &area));
  if (row.Separator) {
    item->setText(0, QString());
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint(0, QSize(10, 8));
    return;
  }
  item->setText(0, QString::fromStdU16String(TAreaList::ListName(area.Name())));
  item->setText(1, QString::fromStdU16String(row.Unread));
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  QFont font = this->font();
  font.setBold(!row.Unread.empty());
  item->setFont(0, font);
  item->setFont(1, font);
}

void TAreaListPane::Rebuild() {
  clear();
  for (int i = 0; i < areas_.Count(); ++i) Fill(new QTreeWidgetItem(this), i);
}

QTreeWidgetItem* TAreaListPane::ItemOf(const TArea* area) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (AreaOf(topLevelItem(i)) == area) return topLevelItem(i);
  return nullptr;
}

void TAreaListPane::RefreshArea(const TArea* area) {
  if (QTreeWidgetItem* item = ItemOf(area)) Fill(item, indexOfTopLevelItem(item));
}

void TAreaListPane::FocusArea(const TArea* area) {
  if (QTreeWidgetItem* item = ItemOf(area)) {
    setCurrentItem(item);
    scrollToItem(item);
  }
}

std::vector<TArea*> TAreaListPane::SelectedAreas() const {
  std::vector<TArea*> out;
  for (QTreeWidgetItem* item : selectedItems())
    if (TArea* area = AreaOf(item)) out.push_back(area);
  return out;
}

QString TAreaListPane::DisplayName(const TArea* area) const {
  return QString::fromStdU16String(TAreaList::ListName(area->Name()));
}
