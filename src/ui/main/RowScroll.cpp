#include "ui/main/RowScroll.h"

#include <QTreeView>

void ScrollToReadingRow(QTreeView& view, const QModelIndex& row) {
  const QRect rect = view.visualRect(row);
  const int height = view.viewport()->height();
  // On or below the last whole line (or not laid out yet): to the middle.
  if (rect.isEmpty() || rect.bottom() + rect.height() > height) view.scrollTo(row, QAbstractItemView::PositionAtCenter);
  else view.scrollTo(row);
}
