#pragma once
// The group " UUCP Standard Gateway " of the settings page "Verbindungen":
// whether netmail to an e-mail address goes through a gateway, the
// gateway's FidoNet address ("Adresse") and, behind the "Empfänger" switch,
// the receiver name the gateway wants. The gateway switch enables the
// address, the "Empfänger" switch and the name; the "Empfänger" switch
// enables the name. A gateway that is switched on needs a FidoNet address:
// otherwise the values are not taken and the reason shows beside the field.
// Without the "Empfänger" switch the name is stored empty.
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QLineEdit;
class TEntryReason;
struct TSettings;

class TSettingsGatewayGroup : public TSettingsPage {
  Q_OBJECT
public:
  // The settings outlive the group.
  explicit TSettingsGatewayGroup(TSettings& settings, QWidget* parent = nullptr);
  void ShowValues() override;
  bool Usable() override;
  void StoreValues() override;

private:
  void UpdateEnabled();

  TSettings& settings_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* address_ = nullptr;
  TEntryReason* addressReason_ = nullptr;
  QCheckBox* nameUsed_ = nullptr;
  QLineEdit* name_ = nullptr;
};
