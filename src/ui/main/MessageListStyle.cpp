#include "ui/main/MessageListStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

#include "msgbase/model/MailHeader.h"

QFont RowFont(QFont base, uint16_t status) {
  base.setBold((status & MailStatus::Unread) != 0);
  base.setItalic((status & MailStatus::Own) != 0);
  return base;
}

QColor RowColor(uint16_t status) {
  if (status & MailStatus::ToUser) return QColor(0xb0, 0x4a, 0x00);
  if (status & MailStatus::Own) return QColor(0x80, 0x80, 0x80);
  return {};
}

QColor RowBackground(uint16_t status) {
  if (status & MailStatus::Marked) return QColor(0xff, 0xf0, 0xb3);
  return {};
}

namespace {
QPixmap Envelope(bool unread) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor edge = unread ? QColor(0x2a, 0x6c, 0xc4) : QColor(0x9a, 0x9a, 0x9a);
  p.setPen(QPen(edge, 1.2));
  p.setBrush(unread ? QColor(0xdd, 0xea, 0xfb) : QColor(0xf4, 0xf4, 0xf4));
  p.drawRect(QRectF(1.5, 3.5, 13, 9));
  p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
  p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
  return pixmap;
}

void Overlay(QPixmap& pixmap, uint16_t status) {
  if (!(status & (MailStatus::Unsent | MailStatus::Sent))) return;
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  bool unsent = status & MailStatus::Unsent;
  p.setPen(Qt::NoPen);
  p.setBrush(unsent ? QColor(0xe8, 0x8a, 0x1a) : QColor(0x2e, 0x9e, 0x44));
  p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
  p.setPen(QPen(Qt::white, 1.3));
  if (unsent) {
    p.drawLine(QPointF(10.5, 12), QPointF(13.5, 12));
    p.drawLine(QPointF(12.3, 10.6), QPointF(13.6, 12));
    p.drawLine(QPointF(12.3, 13.4), QPointF(13.6, 12));
  } else {
    p.drawLine(QPointF(10.3, 12.2), QPointF(11.7, 13.6));
    p.drawLine(QPointF(11.7, 13.6), QPointF(14, 10.5));
  }
}
}  // namespace

QIcon StatusIcon(uint16_t status) {
  // Four read/sent combinations per read state, built once.
  static std::array<QIcon, 6> cache;
  bool unread = status & MailStatus::Unread;
  int overlay = (status & MailStatus::Unsent) ? 1 : (status & MailStatus::Sent) ? 2 : 0;
  QIcon& icon = cache[static_cast<size_t>(unread * 3 + overlay)];
  if (icon.isNull()) {
    QPixmap pixmap = Envelope(unread);
    Overlay(pixmap, status & (MailStatus::Unsent | MailStatus::Sent));
    icon = QIcon(pixmap);
  }
  return icon;
}

QIcon AttachmentIcon() {
  static QIcon icon = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.3));
    QPainterPath clip;
    clip.moveTo(10, 4);
    clip.lineTo(10, 11);
    clip.arcTo(QRectF(5, 9, 5, 5), 0, -180);
    clip.lineTo(5, 3);
    clip.arcTo(QRectF(5, 1, 3.5, 3.5), 180, -180);
    clip.lineTo(8.5, 10);
    p.drawPath(clip);
    return QIcon(pixmap);
  }();
  return icon;
}
