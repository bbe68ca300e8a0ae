#include "ui/mailer/DeviceTypeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/FormLangRes.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The boxes' captions, parallel to DeviceFlagBoxes.
const std::array<const char*, DeviceFlagBoxes.size()> BoxCaptions = {
    "Modem 9600 (V.32)",          "Modem 14400 (V.32bis)", "Modem 16800 (Zyxel)", "Modem 19200 (V.32Terbo)",
    "Modem 28800 (V.Fast Class)", "Modem 28800 (V.34)",    "ISDN 64000 (X.75)",
};
}  // namespace

TDeviceTypeDlg::TDeviceTypeDlg(const QString& title, const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DeviceTypeDlg"));
  setWindowTitle(title);
  auto* deviceBox = new QGroupBox(QStringLiteral(" Gerät "), this);
  deviceBox->setObjectName(QStringLiteral("GbDevice"));
  device_ = new QComboBox(deviceBox);
  device_->setObjectName(QStringLiteral("CbDevice"));
  device_->setEditable(true);
  for (const std::string& line : lines) device_->addItem(Q(line));
  (new QVBoxLayout(deviceBox))->addWidget(device_);

  auto* flagBox = new QGroupBox(QStringLiteral(" Flags "), this);
  flagBox->setObjectName(QStringLiteral("GbFlags"));
  auto* grid = new QGridLayout(flagBox);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(QString::fromUtf8(BoxCaptions[i]), flagBox);
    boxes_[i]->setObjectName(QStringLiteral("Cb") + QString::fromLatin1(DeviceFlagBoxes[i]));
    grid->addWidget(boxes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  other_ = new QLineEdit(flagBox);
  other_->setObjectName(QStringLiteral("EdOtherFlags"));
  grid->addWidget(other_, static_cast<int>(boxes_.size() / 2) + 1, 0, 1, 2);

  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(deviceBox);
  layout->addWidget(flagBox);
  layout->addLayout(buttons);

  auto* lang = new TsmlFormLangRes(this, "TTAPIDeviceTypeDlg");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("CbDevice")};
  lang->Apply();
}

void TDeviceTypeDlg::SetDevice(const std::string& name, const std::string& flags) {
  device_->setEditText(Q(name));
  const TDeviceFlagChoice choice = SplitDeviceFlags(flags);
  for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(choice.Ticked[i]);
  other_->setText(Q(choice.Other));
}

std::string TDeviceTypeDlg::DeviceName() const { return device_->currentText().trimmed().toStdString(); }

std::string TDeviceTypeDlg::DeviceFlags() const {
  TDeviceFlagChoice choice;
  for (size_t i = 0; i < boxes_.size(); ++i) choice.Ticked[i] = boxes_[i]->isChecked();
  choice.Other = other_->text().trimmed().toStdString();
  return JoinDeviceFlags(choice);
}
