/*
 * Colours a whole block in the quote colour whenever QuotePrefixEnd finds a prefix in it.
 * SetColour rehighlights the document, so lines already shown change at once.
 */
#include "ui/editor/QuoteHighlighter.h"

#include "ui/editor/QuotePrefix.h"

TQuoteHighlighter::TQuoteHighlighter(QTextDocument* document, QColor colour)
    : QSyntaxHighlighter(document), colour_(colour) {}

void TQuoteHighlighter::SetColour(QColor colour) {
  colour_ = colour;
  rehighlight();
}

void TQuoteHighlighter::highlightBlock(const QString& text) {
  if (QuotePrefixEnd(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size())) > 0)
    setFormat(0, static_cast<int>(text.size()), colour_);
}
