#pragma once
// Find, find-next and replace in a text widget (the reading pane, the
// editor), with the rules of TextFind: a search starts behind the
// selection, a match is selected and scrolled into view.
#include <QString>
#include <QTextCursor>
#include <cstddef>
#include <functional>

#include "msgbase/view/TextFind.h"

class QTextDocument;

struct TTextTarget {
  QTextDocument* Document = nullptr;
  std::function<QTextCursor()> Cursor;
  std::function<void(const QTextCursor&)> SetCursor;  // selects and scrolls to it

  // Over a QTextEdit or QPlainTextEdit.
  template <class TEdit>
  static TTextTarget Of(TEdit* edit) {
    return {edit->document(), [edit] { return edit->textCursor(); },
            [edit](const QTextCursor& cursor) {
              edit->setTextCursor(cursor);
              edit->ensureCursorVisible();
            }};
  }
};

// Selects the next match behind the selection. At the end of the text
// `restart` is asked; yes searches again from the top, and asks again when
// that finds nothing either. True when a match is selected.
bool FindNextIn(const TTextTarget& target, const QString& pattern, const TFindOptions& options,
                const std::function<bool()>& restart);
// The selection, when it is a match, replaced and the replacement selected;
// then FindNextIn.
bool ReplaceIn(const TTextTarget& target, const QString& pattern, const QString& replacement,
               const TFindOptions& options, const std::function<bool()>& restart);
// Every match replaced in one pass and one undo step, without a question;
// returns how many.
size_t ReplaceAllIn(const TTextTarget& target, const QString& pattern, const QString& replacement,
                    const TFindOptions& options);
