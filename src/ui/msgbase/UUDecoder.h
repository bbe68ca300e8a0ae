#pragma once
// "Text UUDecoden": the body lines of the selected messages in a text pane;
// "Dekodieren" writes every uuencoded file in them into the directory of
// "Zielpfad:" (msgbase/text/UUDecode.h) and turns the pane into the log.
// Decoding runs once; the directory is required.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TsmlFormLangRes;

class TUUDecoder : public QDialog {
  Q_OBJECT
public:
  TUUDecoder(const QStringList& lines, const QString& directory, QWidget* parent = nullptr);

  QLineEdit* DirectoryField() const { return directory_; }
  QPlainTextEdit* TextPane() const { return text_; }
  QPushButton* DecodeButton() const { return decode_; }
  QPushButton* CloseButton() const { return close_; }
  // Runs the decoding (the "Dekodieren" button); false when the directory
  // field is empty, which leaves everything as it was.
  bool Decode();

private:
  void Log(const QString& line);

  QPlainTextEdit* text_;
  QLineEdit* directory_;
  QProgressBar* progress_;
  QPushButton* decode_;
  QPushButton* close_;
  TsmlFormLangRes* lang_;
};
