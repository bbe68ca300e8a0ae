#pragma once
// The mailer settings window "Mailereinstellungen" (modeless, at most one
// per configuration, centred on the screen): page "Allgemein" with this
// system's name, sysop, location and phone and the redial policy; page
// "Geräte" with the devices as editable rows (name and flags, free text) in
// their order of priority, changed by dragging a row; page
// "Wahlumsetzung" with one dial translation a line; page
// "Experteneinstellungen" with the protocols EMSI sessions may offer
// (ZModem always) and what an empty batch carries. "Übernehmen" writes the
// shown values into the configuration (devices in the shown order; rows
// without a name are left out); the store is written with the program's
// settings. The window closes itself when the configuration goes.
#include "core/ObjectView.h"
#include "ui/common/PropertiesWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;
class TMailerCfg;

class TMailerProperties : public TPropertiesWindow, public TObjectView {
  Q_OBJECT
public:
  // Shows the configuration's window, creating it on first use.
  static TMailerProperties* ShowFor(TMailerCfg& cfg, QWidget* parent = nullptr);
  ~TMailerProperties() override;

  void RefreshView() override;
  void CloseView() override;

private:
  TMailerProperties(TMailerCfg& cfg, QWidget* parent);
  bool Store() override;
  QWidget* BuildGeneralPage();
  QWidget* BuildDevicesPage();
  QWidget* BuildDialPage();
  QWidget* BuildExpertPage();
  void AddDevice(const QString& name, const QString& flags);

  TMailerCfg* cfg_;
  QLineEdit* name_;
  QLineEdit* sysop_;
  QLineEdit* location_;
  QComboBox* phone_;
  QSpinBox* redials_;
  QSpinBox* redialWait_;
  QTreeWidget* devices_;
  QPlainTextEdit* dialTrans_;
  QCheckBox* zmodem_;
  QCheckBox* zedzap_;
  QCheckBox* hydra_;
  QComboBox* emptyBatch_;
};
