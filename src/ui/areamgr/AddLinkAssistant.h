#pragma once
// The assistant that makes a new uplink ("Assistent für das Erzeugen neuer
// Verbindungen"), so that a new user reaches a working point in one pass:
// the mailbox to poll through (a new one may be made here, and the uplink's
// BinkP host given when that mailbox has none), the network's domain, the
// uplink's name and address, the user's name and point address there, the
// packet and session passwords, and the AreaFix and FileScan passwords.
//
// Addresses are taken only in their full form with zone and net above 0;
// the reason is shown beside a field that is not right, and leaving an
// address field writes its address in full. Passwords are shown masked.
// Entering the last page appends the uplink (robots "AreaFix" and
// "FileScan", every other field at its default) to the uplink list and
// tells LinkAdded; the caller saves the configuration. A new mailbox made
// here takes the uplink's address and host then.
//
// Non-modal; it frees itself when it closes.
#include <QString>

#include "ui/areamgr/Assistant.h"

class QComboBox;
class QLineEdit;
class TEntryReason;
class TLinkList;
class TMBList;
class TMailBox;
class TNetLink;
struct TSettings;

class TAddLinkAssistant : public TAssistant {
  Q_OBJECT
public:
  // The lists and settings must outlive the window.
  TAddLinkAssistant(TLinkList& links, TMBList& mailboxes, const TSettings& settings, QWidget* parent = nullptr);
  ~TAddLinkAssistant() override;

signals:
  void LinkAdded(TNetLink* link);

protected:
  void PageEntered(int page) override;
  bool PageComplete(int page) const override;

private:
  enum { MailboxPage, LinkPage, SysopPage, PasswordPage, RobotPage, ReportPage };
  QWidget* BuildMailboxPage();
  // The fields of a page with a name and an address (uplink, or the user).
  struct TNameFields {
    QLineEdit** name;
    TEntryReason** nameReason;
    QLineEdit** address;
  };
  struct TNameRow {
    QString field;
    QString label;
  };
  QWidget* BuildNamePage(const QString& objectName, TNameFields fields, TNameRow name, TNameRow address);
  QWidget* BuildPasswordPage();
  QWidget* BuildRobotPage();
  void FillMailboxes();
  void AddMailbox();
  // The mailbox chosen; null when none.
  TMailBox* ChosenMailbox() const;
  // The host field is offered for a mailbox made here or one without a host.
  bool HostWanted() const;
  void UpdateHostRow();
  void CreateLink();

  TLinkList& links_;
  TMBList& mailboxes_;
  int mailboxObserver_ = 0;
  // The mailbox made with "Hinzufügen"; only compared, never read, unless
  // it is still in the list.
  const TMailBox* created_ = nullptr;

  QComboBox* mailbox_;
  QLineEdit* domain_;
  QLineEdit* host_;
  TEntryReason* hostReason_;
  QLineEdit* name_;
  TEntryReason* nameReason_;
  QLineEdit* uplinkAddress_;
  QLineEdit* sysop_;
  TEntryReason* sysopReason_;
  QLineEdit* sysopAddress_;
  QLineEdit* password_;
  QLineEdit* session_;
  QLineEdit* areaFix_;
  QLineEdit* fileScan_;
};
