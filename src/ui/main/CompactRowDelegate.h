#pragma once
// Draws a message row in two lines for a narrow message pane: sender and
// receiver, cut to leave the date at the right its room (the date goes only
// when it would take more than half the line), then
// the subject with the attachment icon.
#include <QStyledItemDelegate>

class TCompactRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
