#pragma once
// The settings page "Tosser": the import's choices, the default zone, the
// most areas one import creates and the most automatic answers of a run, the
// user's names (one a line, blank lines are no names) and the packet
// processors' command lines, which belong to the running program only and
// are never stored; without the program's processors their fields are
// disabled.
#include "ui/settings/SettingsPage.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TPacketProcessors;
class TSettings;

class TSettingsTosserPage : public TSettingsPage {
  Q_OBJECT
public:
  // The settings and the processors (may be null) outlive the page.
  TSettingsTosserPage(TSettings& settings, TPacketProcessors* processors, QWidget* parent = nullptr);
  void ShowValues() override;
  void StoreValues() override;

private:
  TSettings& settings_;
  TPacketProcessors* processors_;
  QComboBox* onNewArea_ = nullptr;
  QComboBox* unprotectedArea_ = nullptr;
  QComboBox* tic_ = nullptr;
  QComboBox* autoImport_ = nullptr;
  QComboBox* dupes_ = nullptr;
  QSpinBox* zone_ = nullptr;
  QSpinBox* maxNewAreas_ = nullptr;
  QSpinBox* maxAutoAnswers_ = nullptr;
  QPlainTextEdit* names_ = nullptr;
  QWidget* processorsBox_ = nullptr;
  QLineEdit* importProcessor_ = nullptr;
  QLineEdit* exportProcessor_ = nullptr;
};
