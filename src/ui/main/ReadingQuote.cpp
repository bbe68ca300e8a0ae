#include "ui/main/ReadingQuote.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "msgbase/model/Mail.h"
#include "ui/main/ReadingView.h"

std::vector<TQuoteParagraph> ShownForQuote(const TReadingView& view, const TMail& mail) {
  const std::vector<TRenderedParagraph> shown = TMessageRenderer(view.Options()).Render(mail.Text(), view.DisplayCharset());
  const QTextCursor selection = view.textCursor();
  // The body is the last blocks of the pane, one per paragraph.
  const int first = view.document()->blockCount() - static_cast<int>(shown.size());
  if (!selection.hasSelection() || first < 0) return QuoteSource(shown);
  std::vector<TRenderedParagraph> picked;
  for (size_t i = 0; i < shown.size(); ++i) {
    const QTextBlock block = view.document()->findBlockByNumber(first + static_cast<int>(i));
    const int length = static_cast<int>(block.text().size());
    const int from = selection.selectionStart() - block.position();
    const int to = selection.selectionEnd() - block.position();
    if (to < 0 || from > length) continue;
    const int prefix = static_cast<int>(shown[i].QuotePrefix.size());
    const int textFrom = std::max(from, prefix), textTo = std::min(to, length);
    TRenderedParagraph part = shown[i];
    part.Runs = {TStyledRun{textTo > textFrom ? block.text().mid(textFrom, textTo - textFrom).toStdU16String()
                                              : std::u16string()}};
    picked.push_back(std::move(part));
  }
  return QuoteSource(picked);
}
