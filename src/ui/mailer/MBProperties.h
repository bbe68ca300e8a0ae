#pragma once
// The properties window of one mailbox (modeless, at most one per mailbox,
// single border without border icons, centred on the screen): pages
// "Allgemein", "Modem && ISDN", "Fido Over IP", "Fileliste" and "TLS".
// "Übernehmen" is enabled by any change and writes the shown values back,
// rebuilding the flag text from the shown choices while keeping the flags
// the window does not show; "OK" applies and closes; "Abbrechen" closes.
// Applying renames the mailbox's entry in the list and updates the caption.
// The address, the host and the port are checked as they are typed, with
// the reason beside them; nothing is written while one of them is not right
// (an address needs zone and net above 0; leaving the field writes it in
// full).
//
// "Fido Over IP" also holds whether a BinkP poll sends the session password
// only as a CRAM-MD5 answer: checked (required), unchecked (a plain password
// allowed), or partly checked with a note while it is not yet known (it
// becomes required once the system offers CRAM-MD5); a click decides it,
// and applying an undecided box leaves the mailbox's setting as it is. A
// note warns while the shown mailbox is reached over the internet by an
// EMSI protocol and an active uplink of its address has a session
// password, since EMSI sends that password in the clear.
//
// "TLS" holds whether BinkP polls go over TLS and to which port, and the
// pinned certificate fingerprint (read-only). When a poll met another
// certificate, a warning shows the pinned and the new fingerprint for
// comparison and "Annehmen" puts the new one in place of the pinned one,
// written when the window's values are applied.
//
// The window closes itself when its mailbox goes away and refills itself
// when the mailbox is assigned new values.
#include "mailer/MailBox.h"
#include "ui/common/ObjectPropertiesWindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TCertificateWarning;
class TEntryReason;
class TLinkList;
class TMBList;

class TMBProperties : public TObjectPropertiesWindow<TMailBox> {
  Q_OBJECT
public:
  // Shows the mailbox's window, creating it on first use. `uplinks` tells
  // the session passwords for the EMSI note; without them there is none.
  static TMBProperties* ShowFor(TMailBox& box, TMBList& list, QWidget* parent = nullptr,
                                const TLinkList* uplinks = nullptr);

private:
  TMBProperties(TMailBox& box, TMBList& list, QWidget* parent, const TLinkList* uplinks);
  void ShowValues(TMailBox& box) override;
  // Also renames the mailbox's list entry; false (nothing written) when the
  // address, the host or the port is not right.
  bool StoreValues(TMailBox& box) override;
  QString CaptionName(const TMailBox& box) const override;
  // The reasons beside the checked fields in the current language.
  void Retranslate() override;
  QWidget* BuildGeneralPage();
  QWidget* BuildModemPage();
  QWidget* BuildIpPage();
  QWidget* BuildFilelistPage();
  QWidget* BuildTlsPage();
  // The warning on the offered fingerprint, in the current language.
  void ShowOfferedNote();
  // Shows the EMSI note when the shown values call for it.
  void UpdateEmsiNote();

  TMBList& list_;
  const TLinkList* uplinks_;

  QLineEdit* name_;
  QLineEdit* sysop_;
  QLineEdit* address_;
  QPlainTextEdit* numbers_;
  QButtonGroup* modem_;
  QButtonGroup* isdn_;
  QLineEdit* host_;
  QComboBox* protocol_;
  QComboBox* port_;
  TEntryReason* hostReason_;
  TEntryReason* portReason_;
  QCheckBox* requireCram_;
  bool cramDecided_ = false;  // by a click since the mailbox was shown
  QLabel* plainWarning_;
  QLabel* emsiNote_;
  QLineEdit* filelist_;
  QLineEdit* indicator_;
  QSpinBox* line_;
  QSpinBox* column_;
  QSpinBox* size_;
  QCheckBox* tls_;
  QSpinBox* tlsPort_;
  QLineEdit* tlsPinned_;
  TCertificateWarning* tlsOffered_;
  QPushButton* acceptCertificate_;
  std::string offered_;  // the fingerprint the note shows
};
