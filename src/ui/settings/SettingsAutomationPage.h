#pragma once
// The settings page "Automatisierung": when maintenance and optimisation run
// (never, at the start, at the end, or both).
#include "ui/settings/SettingsPage.h"

class QComboBox;
class TSettings;

class TSettingsAutomationPage : public TSettingsPage {
  Q_OBJECT
public:
  // The settings outlive the page.
  explicit TSettingsAutomationPage(TSettings& settings, QWidget* parent = nullptr);
  void ShowValues() override;
  void StoreValues() override;

private:
  TSettings& settings_;
  QComboBox* maintain_ = nullptr;
  QComboBox* optimize_ = nullptr;
};
