#pragma once
// The area calibration ("Einstellung der Areanamenserkennung für
// Filelisten"): a few lines of a file list around the chosen one, on which
// the user marks first the field where area names stand ("Areanamen
// markieren"), then a text at a fixed place near it that marks every area
// heading ("Indikator setzen"). Each mark must be inside one line; the
// result is how the list's areas are found, and whether it is to be the
// default for every mailbox of the same system.
#include <QDialog>
#include <QStringList>
#include <optional>

#include "filereq/FileListAreas.h"

class QCheckBox;
class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAreaCalibrator : public QDialog {
  Q_OBJECT
public:
  // `lines` are the shown lines; the first is list line `firstLine`. They
  // are drawn in `font` (the file list's), so columns line up as there.
  TAreaCalibrator(const QStringList& lines, size_t firstLine, const QFont& font, QWidget* parent = nullptr);

  // Marks the text from `from` to `to` (positions in the shown text), as the
  // user does with the mouse.
  void Mark(int from, int to);
  // "&Weiter": takes the current mark as the name field; false (with the
  // reason shown) when the mark is not right.
  bool Next();
  // "&Zurück" to the first step.
  void Back();
  // "&Fertig": takes the current mark as the indicator and closes; false
  // (with the reason shown) when the mark is not right.
  bool Finish();

  // After "&Fertig": how the areas are found (the indicator in UTF-8).
  const std::optional<TAreaRecognition>& Result() const { return result_; }
  // "Als Standard für diese Mailbox verwenden".
  bool ForEveryMailbox() const;

private:
  std::optional<TListMark> CurrentMark();
  void ShowStep(bool naming);
  void Retranslate();

  size_t firstLine_;
  std::optional<TListMark> nameMark_;
  std::optional<TAreaRecognition> result_;
  QPlainTextEdit* text_;
  QLabel* step_;
  QLabel* marked_;
  QCheckBox* asDefault_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
};
