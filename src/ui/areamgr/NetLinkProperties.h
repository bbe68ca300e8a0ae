#pragma once
// The properties window of one uplink (modeless, at most one per uplink):
// pages "Allgemeines", "AreaFix" and "FileScan". "&Übernehmen" is enabled by
// any change and stores the shown values into the uplink, renames its entry
// in the uplink list and updates the caption; "&OK" stores and closes;
// "&Abbrechen" closes without storing. Fields the window does not show
// (packer use and packer) are left as they are. Passwords are shown masked.
// The two addresses are checked as they are typed, with the reason beside
// them; nothing is stored while one of them is no address with zone and net
// above 0, and leaving a field writes its address in full.
//
// The window closes itself when its uplink goes away.
#include "areamgr/NetLink.h"
#include "ui/common/ObjectPropertiesWindow.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class TLinkList;
class TPubLst;

class TNetLinkProperties : public TObjectPropertiesWindow<TNetLink> {
  Q_OBJECT
public:
  // Shows the uplink's window, creating it on first use. `mailboxes` names
  // the mailboxes offered for polling; it must outlive the window.
  static TNetLinkProperties* ShowFor(TNetLink& link, TLinkList& links, const TPubLst& mailboxes,
                                     QWidget* parent = nullptr);

private:
  struct TRobotPage {
    QLineEdit* receiver;
    QLineEdit* password;
    QLineEdit* sender;
    QPlainTextEdit* titles;
    QSpinBox* nameColumn;
    QSpinBox* descColumn;
    QSpinBox* descLine;
  };

  TNetLinkProperties(TNetLink& link, TLinkList& links, const TPubLst& mailboxes, QWidget* parent);
  void ShowValues(TNetLink& link) override;
  // Also renames the uplink's list entry; false (nothing stored) when an
  // address is not right.
  bool StoreValues(TNetLink& link) override;
  QString CaptionName(const TNetLink& link) const override;
  // The mailbox choice "(keine)" and the reasons beside the addresses in the
  // current language.
  void Retranslate() override;
  QWidget* BuildGeneralPage();
  // Object names: prefix + "Receiver", "Sender", "Titles", "NameO", "DescO",
  // "DescL"; the password field is called passwordName.
  QWidget* BuildRobotPage(TRobotPage& page, const QString& prefix, const QString& passwordName);

  TLinkList& links_;
  const TPubLst& mailboxes_;

  QLineEdit* name_;
  QLineEdit* uplinkAddress_;
  QLineEdit* domain_;
  QComboBox* mailbox_;
  QRadioButton* active_;
  QRadioButton* inactive_;
  QLineEdit* sysop_;
  QLineEdit* sysopAddress_;
  QLineEdit* password_;
  QLineEdit* session_;
  TRobotPage areaFix_;
  TRobotPage fileScan_;
};
