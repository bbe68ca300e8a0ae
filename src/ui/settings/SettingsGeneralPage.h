#pragma once
// The settings page "Allgemein": the language (applied at once through
// hooks.ApplyLanguage; opening the box lists the language files there are
// now and the built-in language), the prototype area's properties, which
// runs post reports, and the default character set for new messages
// (applied at once, the reading pane shown again).
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;

class TSettingsGeneralPage : public TSettingsPage {
  Q_OBJECT
public:
  // The lists and hooks outlive the page.
  TSettingsGeneralPage(const TSettingsLists& lists, const TSettingsHooks& hooks, QWidget* parent = nullptr);
  void ShowValues() override;
  void StoreValues() override;

private:
  void FillLanguages();
  void LanguageChosen(int index);
  void EncodingChosen();

  const TSettingsLists& lists_;
  const TSettingsHooks& hooks_;
  QComboBox* language_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QCheckBox* reportImport_ = nullptr;
  QCheckBox* reportExport_ = nullptr;
  QCheckBox* reportMailer_ = nullptr;
  QCheckBox* reportProcess_ = nullptr;
};
