#pragma once
// Draws a message row in two lines for a narrow message pane: sender and
// receiver with the date at the right (left out when both do not fit), then
// the subject with the attachment icon.
#include <QStyledItemDelegate>

class TCompactRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
