#pragma once
// The assistant that makes a new uplink ("Assistent für das Erzeugen neuer
// Verbindungen"), so that a new user reaches a working point in one pass of
// numbered steps: what will be set up; the uplink's name, address, host and
// port and the network's domain; the mailbox it is called through (a new
// one for this uplink unless the user picks one, with a line saying what a
// mailbox is); the user's name and point address there, the system's name
// and the origin line; the packet and session passwords; the AreaFix and
// FileScan passwords; a summary; then the report, which offers the next
// steps: poll now, ask the uplink for its area list, subscribe to areas.
//
// Addresses are taken only in their full form with zone and net above 0;
// an empty address field shows its form as a placeholder, the reason is
// shown beside a field whose text is not right, and leaving an address
// field writes its address in full. Passwords are shown masked. The user's
// name starts as the first of the user's names, else the account's full
// name, else "Sysop". Entering the last page appends the uplink (robots
// "AreaFix" and "FileScan", every other field at its default) to the
// uplink list, together with the mailbox made for it, and tells LinkAdded;
// the caller saves the configuration and takes SystemName and Origin. A
// next step chosen is told by NextStepChosen; the caller does it and says
// with ShowAreaListRequest whether the request for the area list was stored.
//
// Non-modal; it frees itself when it closes.
#include <QString>

#include "ui/areamgr/Assistant.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TEntryReason;
class TLinkList;
class TMBList;
class TMailBox;
class TNetLink;
struct TSettings;

enum class TNextStep { Poll, RequestAreaList, Subscribe };

class TAddLinkAssistant : public TAssistant {
  Q_OBJECT
public:
  // The lists and settings must outlive the window.
  TAddLinkAssistant(TLinkList& links, TMBList& mailboxes, const TSettings& settings, QWidget* parent = nullptr);
  ~TAddLinkAssistant() override;

  // Prefills the system's name and the origin line.
  void SetPointTexts(const QString& system, const QString& origin);
  // As entered, blanks trimmed; empty keeps what the program had.
  QString SystemName() const;
  QString Origin() const;
  // Below the next steps: the request for the area list is stored and goes
  // with the next poll, or it could not be stored.
  void ShowAreaListRequest(bool stored);

signals:
  void LinkAdded(TNetLink* link);
  void NextStepChosen(TNextStep step);

protected:
  void PageEntered(int page) override;
  bool PageComplete(int page) const override;

private:
  enum { WelcomePage, LinkPage, MailboxPage, SysopPage, PasswordPage, RobotPage, SummaryPage, ReportPage };
  QWidget* BuildWelcomePage();
  QWidget* BuildLinkPage();
  QWidget* BuildMailboxPage();
  QWidget* BuildSysopPage();
  QWidget* BuildPasswordPage();
  QWidget* BuildRobotPage();
  QWidget* BuildSummaryPage();
  QWidget* BuildReportPage();
  void FillMailboxes();
  void AddMailbox();
  // The mailbox chosen; null for a new one made for this uplink.
  TMailBox* ChosenMailbox() const;
  // The uplink can be reached: a host was given, or the chosen mailbox has one.
  bool Reachable() const;
  void UpdateMailboxNote();
  void FillSummary();
  void CreateLink();
  // The mailbox the link is called through, made now when it is new.
  int MailboxForLink(const TNetLink& link);

  TLinkList& links_;
  TMBList& mailboxes_;
  int mailboxObserver_ = 0;
  // The mailbox made with "Hinzufügen"; only compared, never read, unless
  // it is still in the list.
  const TMailBox* created_ = nullptr;

  QLineEdit* name_;
  TEntryReason* nameReason_;
  QLineEdit* uplinkAddress_;
  QLineEdit* host_;
  TEntryReason* hostReason_;
  QLineEdit* domain_;
  QComboBox* mailbox_;
  QLabel* mailboxNote_;
  QLineEdit* sysop_;
  TEntryReason* sysopReason_;
  QLineEdit* sysopAddress_;
  QLineEdit* system_;
  QLineEdit* origin_;
  QLineEdit* password_;
  QLineEdit* session_;
  QLineEdit* areaFix_;
  QLineEdit* fileScan_;
  QLabel* summary_;
  QLabel* nextStepNote_;
};
