#pragma once
// One page of the settings window (SettingsDialog.h) that edits values of
// the settings: filled from the live values each time the window is shown,
// and taking its values back on "&OK". A page that applies a choice at once
// changes the settings as the user chooses; the window gives such values
// back on "&Abbrechen".
#include <QWidget>

class TSettingsPage : public QWidget {
public:
  using QWidget::QWidget;
  virtual void ShowValues() {}
  // Whether the shown values can be taken; a page that says no tells why
  // beside its fields, and no page's values are taken.
  virtual bool Usable() { return true; }
  virtual void StoreValues() {}
};
