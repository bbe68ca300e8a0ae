#pragma once
// The device dialog: a modem's serial line (chosen from the system's lines
// or typed) and its capability flags as seven boxes plus free text. The
// opener gives the title ("Gerät hinzufügen", "Gerät ändern").
#include <QDialog>
#include <array>
#include <string>

#include "mailer/DeviceFlagBoxes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TDeviceTypeDlg : public QDialog {
  Q_OBJECT
public:
  // `lines`: the serial lines offered.
  TDeviceTypeDlg(const QString& title, const std::vector<std::string>& lines, QWidget* parent = nullptr);

  void SetDevice(const std::string& name, const std::string& flags);
  std::string DeviceName() const;
  std::string DeviceFlags() const;

private:
  QComboBox* device_;
  std::array<QCheckBox*, DeviceFlagBoxes.size()> boxes_{};
  QLineEdit* other_;
};
