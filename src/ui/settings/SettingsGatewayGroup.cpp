#include "ui/settings/SettingsGatewayGroup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/settings/SettingsInputs.h"

TSettingsGatewayGroup::TSettingsGatewayGroup(TSettings& settings, QWidget* parent)
    : TSettingsPage(parent), settings_(settings) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = NewGroup(QStringLiteral("GatewayBox"), QStringLiteral(" UUCP Standard Gateway "), this);
  outer->addWidget(box);
  auto* form = new QFormLayout(box);
  enabled_ = NewCheck(QStringLiteral("GatewayEnabled"), QStringLiteral("E-Mail über ein Gateway senden"), box);
  form->addRow(enabled_);

  address_ = new QLineEdit(box);
  address_->setObjectName(QStringLiteral("GatewayAddress"));
  addressReason_ = WatchAddress(address_, box);
  addressReason_->setObjectName(QStringLiteral("GatewayAddressReason"));
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(address_);
  addressRow->addWidget(addressReason_, 1);
  auto* addressLabel = new QLabel(QStringLiteral("Adresse:"), box);
  addressLabel->setObjectName(QStringLiteral("GatewayAddressLabel"));
  addressLabel->setBuddy(address_);
  form->addRow(addressLabel, addressRow);

  nameUsed_ = NewCheck(QStringLiteral("GatewayNameUsed"), QString::fromUtf8("Empfänger:"), box);
  name_ = new QLineEdit(box);
  name_->setObjectName(QStringLiteral("GatewayName"));
  form->addRow(nameUsed_, name_);

  connect(enabled_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  connect(nameUsed_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  UpdateEnabled();
}

void TSettingsGatewayGroup::UpdateEnabled() {
  const bool on = enabled_->isChecked();
  address_->setEnabled(on);
  addressReason_->setVisible(on);
  nameUsed_->setEnabled(on);
  name_->setEnabled(on && nameUsed_->isChecked());
}

void TSettingsGatewayGroup::ShowValues() {
  enabled_->setChecked(settings_.GatewayEnabled);
  address_->setText(QString::fromStdString(settings_.GatewayAddress));
  nameUsed_->setChecked(settings_.GatewayNameUsed());
  name_->setText(QString::fromStdString(settings_.GatewayName));
  addressReason_->Refresh();
  UpdateEnabled();
}

bool TSettingsGatewayGroup::Usable() {
  addressReason_->Refresh();
  return !enabled_->isChecked() || addressReason_->Right();
}

void TSettingsGatewayGroup::StoreValues() {
  settings_.GatewayEnabled = enabled_->isChecked();
  settings_.GatewayAddress = address_->text().trimmed().toStdString();
  settings_.GatewayName = nameUsed_->isChecked() ? name_->text().trimmed().toStdString() : std::string();
}
