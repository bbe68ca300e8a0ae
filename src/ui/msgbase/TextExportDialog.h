#pragma once
// "Mails als ANSI Text speichern": the file the selected messages go to and
// the four options of the text export (msgbase/model/MailExport.h).
#include <QDialog>

#include "msgbase/model/MailExport.h"

class QCheckBox;
class QLineEdit;

class TAppendRequest : public QDialog {
  Q_OBJECT
public:
  explicit TAppendRequest(QWidget* parent = nullptr);

  QString FileName() const;
  TTextExportOptions Options() const;
  QLineEdit* FileField() const { return file_; }
  QCheckBox* AppendBox() const { return append_; }
  QCheckBox* KludgesBox() const { return kludges_; }

private:
  QLineEdit* file_;
  QCheckBox* append_;
  QCheckBox* kludges_;
  QCheckBox* seenBy_;
  QCheckBox* area_;
};
