#pragma once
// "Arealiste einlesen": a list file, the uplink whose list it is and the
// character set it is written in. OK needs a file and an uplink.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TLinkList;

class TALReq : public QDialog {
  Q_OBJECT
public:
  TALReq(const TLinkList& links, int defaultCharset, QWidget* parent = nullptr);
  QString FileName() const;
  int Uplink() const;  // position in the uplink list; -1 none
  uint8_t Charset() const;
  QLineEdit* FileField() const { return file_; }
  QComboBox* UplinkBox() const { return uplink_; }
  QPushButton* OkButton() const { return ok_; }

private:
  void UpdateOk();

  QLineEdit* file_;
  QComboBox* uplink_;
  QComboBox* charset_;
  QPushButton* ok_;
};
