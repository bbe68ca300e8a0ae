#pragma once
// A one-line label that never clips its text silently: when the text is
// wider than the label, it is shown cut with "…" at the end and the whole
// text becomes the tool tip. It may be made as narrow as its layout wants
// (its width is no demand on the layout).
#include <QLabel>

class TElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit TElidedLabel(QWidget* parent = nullptr);
  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void Elide();
  QString full_;
};
