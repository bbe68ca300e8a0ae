#pragma once
// "Listentyp auswählen ...": whether a message from a sender that is
// neither of the uplink's robots holds echo or file areas, and whether the
// sender is that robot from now on.
#include <QDialog>

#include "areamgr/AreaManager.h"

class QCheckBox;
class QRadioButton;

class TLTypeReq : public QDialog {
  Q_OBJECT
public:
  explicit TLTypeReq(QWidget* parent = nullptr);
  TAreaKind Kind() const;
  bool UseAsStandard() const;
  QRadioButton* FileChoice() const { return file_; }
  QCheckBox* StandardBox() const { return standard_; }

private:
  QRadioButton* echo_;
  QRadioButton* file_;
  QCheckBox* standard_;
};
