#pragma once
// The settings page "Automatisierung": the auto-send jobs (a list page of
// its own, given), when maintenance and optimisation run
// (never, at the start, at the end, or both), and whether the nodelist
// update follows every import ("Automatisch im Hintergrund") or runs only
// on command ("Verarbeitung manuell starten").
#include "ui/settings/SettingsPage.h"

class QComboBox;
class TSettings;

class TSettingsAutomationPage : public TSettingsPage {
  Q_OBJECT
public:
  // The settings outlive the page; `jobs` (may be null) becomes its child.
  explicit TSettingsAutomationPage(TSettings& settings, QWidget* jobs = nullptr, QWidget* parent = nullptr);
  void ShowValues() override;
  void StoreValues() override;

private:
  TSettings& settings_;
  QComboBox* maintain_ = nullptr;
  QComboBox* optimize_ = nullptr;
  QComboBox* listUpdate_ = nullptr;
};
