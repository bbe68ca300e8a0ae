#pragma once
// Draws every quoted line (QuotePrefix.h) of a text document in the quote
// colour.
#include <QColor>
#include <QSyntaxHighlighter>

class TQuoteHighlighter : public QSyntaxHighlighter {
public:
  TQuoteHighlighter(QTextDocument* document, QColor colour);
  void SetColour(QColor colour);

protected:
  void highlightBlock(const QString& text) override;

private:
  QColor colour_;
};
