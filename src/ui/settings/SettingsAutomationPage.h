#pragma once
// The settings page "Automatisierung": the auto-send jobs (a list page of
// its own, given), when maintenance and optimisation run
// (never, at the start, at the end, or both), and whether the nodelist
// update runs by itself, every 10 seconds ("Automatisch im Hintergrund"),
// or only on command ("Verarbeitung manuell starten"), and the largest list file
// and most entries of a list the update takes.
#include "ui/settings/SettingsPage.h"

class QComboBox;
class QSpinBox;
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
  QSpinBox* maxListMB_ = nullptr;
  QSpinBox* maxListEntries_ = nullptr;
};
