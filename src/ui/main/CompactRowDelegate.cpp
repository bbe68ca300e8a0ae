#include "ui/main/CompactRowDelegate.h"

#include <QApplication>
#include <QPainter>

#include "msgbase/model/MailHeader.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageListStyle.h"

void TCompactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem base = option;
  initStyleOption(&base, index);
  base.text.clear();
  base.icon = QIcon();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

  auto status = static_cast<uint16_t>(index.data(TMessageListModel::StatusRole).toUInt());
  QFont font = RowFont(option.font, status);
  QColor color = (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                          : RowColor(status);
  if (!color.isValid()) color = option.palette.color(QPalette::Text);
  QRect r = option.rect.adjusted(6, 3, -6, -3);
  int lineHeight = QFontMetrics(font).height();
  QRect first(r.left(), r.top(), r.width(), lineHeight);
  QRect second(r.left(), r.top() + lineHeight + 1, r.width(), lineHeight);

  painter->save();
  painter->setFont(font);
  painter->setPen(color);
  QFontMetrics metrics(font);
  QString date = index.data(TMessageListModel::CompactDateRole).toString();
  QString address = index.data(TMessageListModel::CompactAddressRole).toString();
  int dateWidth = metrics.horizontalAdvance(date) + 12;
  // The date keeps its place and the names are cut; only a row too narrow
  // for both gives the date up.
  if (2 * dateWidth <= first.width()) {
    painter->drawText(first, Qt::AlignRight | Qt::AlignVCenter, date);
    first.setRight(first.right() - dateWidth);
  }
  painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(address, Qt::ElideRight, first.width()));
  if (status & MailStatus::FileAttached) {
    AttachmentIcon().paint(painter, QRect(second.left(), second.top(), 16, lineHeight));
    second.setLeft(second.left() + 18);
  }
  QFont subjectFont = font;
  subjectFont.setBold(false);
  painter->setFont(subjectFont);
  QString subject = index.sibling(index.row(), TMessageListModel::ColSubject).data().toString();
  painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subjectFont).elidedText(subject, Qt::ElideRight, second.width()));
  painter->restore();
}

QSize TCompactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), 2 * QFontMetrics(option.font).height() + 8};
}
