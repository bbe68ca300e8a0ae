#pragma once
// How a message row looks from its status word, shared by the flat list,
// the compact rows and the thread view: bold while unread, italic and grey
// for the user's own mail, the highlight colour for mail to the user, and the
// small status icons (read state with a sent/unsent overlay, attachment).
#include <QColor>
#include <QFont>
#include <QIcon>
#include <cstdint>

QFont RowFont(QFont base, uint16_t status);
// Invalid (use the palette's text colour) for ordinary rows.
QColor RowColor(uint16_t status);
QIcon StatusIcon(uint16_t status);
QIcon AttachmentIcon();
