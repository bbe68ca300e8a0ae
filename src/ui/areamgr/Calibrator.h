#pragma once
// "Kalibrierung der Arealistenauswertung": an area list's lines and the
// three numbers that find names and descriptions in them; clicking a line
// shows what the numbers find there. With "Als Standard für diese
// Verbindung verwenden" checked, OK stores the numbers into the uplink's
// layout for the robot of `kind`. OK needs an uplink: the areas found are
// that uplink's.
#include <QDialog>
#include <string>
#include <vector>

#include "areamgr/AreaListParse.h"
#include "areamgr/AreaManager.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TNetLink;

class TCalibrator : public QDialog {
  Q_OBJECT
public:
  TCalibrator(std::vector<std::u16string> lines, TNetLink* uplink, TAreaKind kind, bool useAsStandard,
              QWidget* parent = nullptr);

  TAreaListLayout Layout() const;
  const std::vector<std::u16string>& Lines() const { return lines_; }
  QListWidget* LineList() const { return list_; }
  QSpinBox* NameColumn() const { return nameColumn_; }
  QSpinBox* DescLine() const { return descLine_; }
  QSpinBox* DescColumn() const { return descColumn_; }
  QLineEdit* PreviewName() const { return name_; }
  QLineEdit* PreviewDescription() const { return description_; }
  QCheckBox* StandardBox() const { return standard_; }
  QPushButton* OkButton() const { return ok_; }

  void accept() override;

private:
  void Preview();

  std::vector<std::u16string> lines_;
  TNetLink* uplink_;
  TAreaKind kind_;
  QListWidget* list_;
  QSpinBox* nameColumn_;
  QSpinBox* descLine_;
  QSpinBox* descColumn_;
  QLineEdit* name_;
  QLineEdit* description_;
  QCheckBox* standard_;
  QPushButton* ok_;
};
