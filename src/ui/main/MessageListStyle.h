#pragma once
// How a message row looks from its status word, shared by the flat list,
// the compact rows and the thread view: bold while unread, italic and grey
// for the user's own mail, a warm colour (apart from the blue quotes of the
// reading pane) for mail to the user, a tinted
// background for marked mail, and the small status icons (read state with a
// sent/unsent overlay, attachment).
#include <QColor>
#include <QFont>
#include <QIcon>
#include <cstdint>

QFont RowFont(QFont base, uint16_t status);
// Invalid (use the palette's text colour) for ordinary rows.
QColor RowColor(uint16_t status);
// Invalid (the list's own background) for rows the user has not marked.
QColor RowBackground(uint16_t status);
QIcon StatusIcon(uint16_t status);
QIcon AttachmentIcon();
