#pragma once
// The properties window of one mailbox (modeless, at most one per mailbox,
// single border without border icons, centred on the screen): pages
// "Allgemein", "Modem && ISDN", "Fido Over IP" and "Fileliste".
// "Übernehmen" is enabled by any change and writes the shown values back,
// rebuilding the flag text from the shown choices while keeping the flags
// the window does not show; "OK" applies and closes; "Abbrechen" closes.
// Applying renames the mailbox's entry in the list and updates the caption.
//
// The window closes itself when its mailbox goes away and refills itself
// when the mailbox is assigned new values.
#include <QDialog>

#include "mailer/MailBox.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TMBList;

class TMBProperties : public QDialog, public TMailBoxView {
  Q_OBJECT
public:
  // Shows the mailbox's window, creating it on first use.
  static TMBProperties* ShowFor(TMailBox& box, TMBList& list, QWidget* parent = nullptr);
  ~TMBProperties() override;

  // Writes the shown values back; false (nothing written) when the address
  // cannot be read.
  bool Apply();

  void RefreshView() override;
  void CloseView() override;

private:
  TMBProperties(TMailBox& box, TMBList& list, QWidget* parent);
  QWidget* BuildGeneralPage();
  QWidget* BuildModemPage();
  QWidget* BuildIpPage();
  QWidget* BuildFilelistPage();
  void UpdateCaption();
  void WatchChanges();
  void SetModified(bool modified);

  TMailBox* box_;
  TMBList& list_;

  QLineEdit* name_;
  QLineEdit* sysop_;
  QLineEdit* address_;
  QPlainTextEdit* numbers_;
  QButtonGroup* modem_;
  QButtonGroup* isdn_;
  QLineEdit* host_;
  QComboBox* protocol_;
  QComboBox* port_;
  QLineEdit* filelist_;
  QLineEdit* indicator_;
  QSpinBox* line_;
  QSpinBox* column_;
  QSpinBox* size_;
  QPushButton* apply_;
};
