#include "ui/editor/MailTextEdit.h"

#include <QKeyEvent>
#include <QTextBlock>

#include "ui/editor/QuotePrefix.h"

namespace {
constexpr int TabWidth = 8;
}

TMailTextEdit::TMailTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TMailTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && event->key() == Qt::Key_Tab) {
    const int column = textCursor().positionInBlock();
    insertPlainText(QString(TabWidth - column % TabWidth, QLatin1Char(' ')));
    return;
  }
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BreakQuote()) return;
  QPlainTextEdit::keyPressEvent(event);
}

bool TMailTextEdit::BreakQuote() {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) return false;
  const QString line = cursor.block().text();
  const size_t end = QuotePrefixEnd(std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()), line.size()));
  const int column = cursor.positionInBlock();
  if (end == 0 || column + 1 < static_cast<int>(end) || column >= line.size()) return false;
  // The prefix's last character is its blank (or its last ">" at the line's end).
  cursor.insertText(QLatin1Char('\n') + line.left(static_cast<int>(end)));
  setTextCursor(cursor);
  return true;
}
