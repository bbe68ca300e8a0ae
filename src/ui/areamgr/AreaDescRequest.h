#pragma once
// "Neue Areabeschreibung": one area typed by the user, with its description
// and the uplink that offers it. OK needs a usable area name and an uplink.
#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class TLinkList;

class TAreaDescReq : public QDialog {
  Q_OBJECT
public:
  explicit TAreaDescReq(const TLinkList& links, QWidget* parent = nullptr);
  std::string AreaName() const;  // upper case
  std::u16string Description() const;
  int Uplink() const;
  QLineEdit* NameField() const { return name_; }
  QPushButton* OkButton() const { return ok_; }

private:
  QLineEdit* name_;
  QLineEdit* description_;
  QComboBox* uplink_;
  QPushButton* ok_;
};
