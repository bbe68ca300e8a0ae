#pragma once
// The mailer settings window "Mailereinstellungen" (modeless, at most one
// per configuration, centred on the screen): page "Allgemein" with this
// system's name, sysop, location and phone and the redial policy; page
// "Geräte" with the devices as editable rows (name and flags, free text) in
// their order of priority, changed by dragging a row; page
// "Wahlumsetzung" with one dial translation a line; page
// "Experteneinstellungen" with the protocols EMSI sessions may offer
// (ZModem always) and what an empty batch carries; page "Anrufe" with who
// may call (callers without a password or not), what one caller may deliver
// with and without a password (the limits of the unprotected column take
// effect only while such callers are allowed, and are shown disabled
// otherwise), how many sessions run at once in all and from one IP address,
// and the time a caller has to log in. "Übernehmen" writes the
// shown values into the configuration (devices in the shown order; rows
// without a name are left out); the store is written with the program's
// settings. The window closes itself when the configuration goes.
#include <array>
#include <utility>

#include "mailer/MailerCfg.h"
#include "ui/common/ObjectPropertiesWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class TMailerProperties : public TObjectPropertiesWindow<TMailerCfg> {
  Q_OBJECT
public:
  // Shows the configuration's window, creating it on first use.
  static TMailerProperties* ShowFor(TMailerCfg& cfg, QWidget* parent = nullptr);

private:
  TMailerProperties(TMailerCfg& cfg, QWidget* parent);
  void ShowValues(TMailerCfg& cfg) override;
  bool StoreValues(TMailerCfg& cfg) override;
  // The caption names no object: it is "Mailereinstellungen".
  QString CaptionName(const TMailerCfg& cfg) const override;
  void Retranslate() override;
  QWidget* BuildGeneralPage();
  QWidget* BuildDevicesPage();
  QWidget* BuildDialPage();
  QWidget* BuildExpertPage();
  QWidget* BuildAnswerPage();
  // The inputs of one limit column: for callers with a password or without.
  struct TLimitInputs {
    QSpinBox *MaxFile, *MaxSession, *MinFree, *MaxFiles;
  };
  // Each column of limit inputs with the configuration's limits it shows.
  using TLimitColumns = std::array<std::pair<TLimitInputs*, TMailerCfg::TReceiveLimitsMB*>, 2>;
  TLimitColumns LimitsOf(TMailerCfg& cfg);
  void AddDevice(const QString& name, const QString& flags);
  // Opens the device dialog for `item` (none: a new row, appended on OK).
  void EditDevice(QTreeWidgetItem* item);
  // Replaces the rows with the modems that answer on the system's serial
  // lines; keeps them when none answers.
  void DetectDevices();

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
  QCheckBox* allowUnprotected_;
  TLimitInputs protected_, unprotected_;
  QSpinBox* maxSessions_;
  QSpinBox* maxSessionsPerIp_;
  QSpinBox* loginTimeout_;
};
