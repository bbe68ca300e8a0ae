#pragma once
// The text field of the message editor: long lines wrap at the window edge
// without becoming line breaks, Tab inserts blanks up to the next column
// that is a multiple of 8, and Enter inside a quoted line (QuotePrefix.h),
// at or after the prefix's last character and before the line's end, breaks
// the line so that the rest starts with the same prefix (one undo step).
#include <QPlainTextEdit>

class TMailTextEdit : public QPlainTextEdit {
public:
  explicit TMailTextEdit(QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool BreakQuote();
};
