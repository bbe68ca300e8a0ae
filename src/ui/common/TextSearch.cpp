#include "ui/common/TextSearch.h"

#include <QTextDocument>

namespace {
// Selects the first match at or after `from`; false when there is none.
bool SelectFrom(const TTextTarget& target, const std::u16string& text, const std::u16string& pattern, size_t from,
                const TFindOptions& options) {
  const size_t pos = FindText(text, pattern, from, options);
  if (pos == NoMatch) return false;
  QTextCursor cursor(target.Document);
  cursor.setPosition(static_cast<int>(pos));
  cursor.setPosition(static_cast<int>(pos + pattern.size()), QTextCursor::KeepAnchor);
  target.SetCursor(cursor);
  return true;
}
}  // namespace

bool FindNextIn(const TTextTarget& target, const QString& pattern, const TFindOptions& options,
                const std::function<bool()>& restart) {
  if (pattern.isEmpty()) return false;
  const std::u16string text = target.Document->toPlainText().toStdU16String();
  const std::u16string wanted = pattern.toStdU16String();
  size_t from = static_cast<size_t>(target.Cursor().selectionEnd());
  while (!SelectFrom(target, text, wanted, from, options)) {
    if (!restart()) return false;
    from = 0;
  }
  return true;
}

bool ReplaceIn(const TTextTarget& target, const QString& pattern, const QString& replacement,
               const TFindOptions& options, const std::function<bool()>& restart) {
  QTextCursor cursor = target.Cursor();
  if (cursor.hasSelection() &&
      IsMatch(cursor.selectedText().toStdU16String(), pattern.toStdU16String(), options)) {
    const int start = cursor.selectionStart();
    cursor.insertText(replacement);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(replacement.size()), QTextCursor::KeepAnchor);
    target.SetCursor(cursor);
  }
  return FindNextIn(target, pattern, options, restart);
}

size_t ReplaceAllIn(const TTextTarget& target, const QString& pattern, const QString& replacement,
                    const TFindOptions& options) {
  const TReplaced replaced = ReplaceAll(target.Document->toPlainText().toStdU16String(), pattern.toStdU16String(),
                                        replacement.toStdU16String(), options);
  if (replaced.Count == 0) return 0;
  QTextCursor cursor(target.Document);
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdU16String(replaced.Text));
  target.SetCursor(cursor);
  return replaced.Count;
}
