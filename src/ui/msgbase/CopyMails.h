#pragma once
// The copy and move dialog ("Verschiebe %d Nachrichten" / "Kopiere %d
// Nachrichten"): a question naming both areas, "&Ok" and "&Abbrechen". "&Ok"
// swaps the question for a progress panel and transfers the messages on a
// thread of its own while the dialog's other controls are disabled;
// "&Abbrechen" then stops after the message in work, keeping what was done.
// An area in use brings the question back with "Auf die Area %s kann
// momentan nicht zugegriffen werden ..." naming it.
//
// The result is Accepted when all messages were transferred, Rejected when
// the dialog was cancelled or stopped. AreasChanged tells the main window to
// refresh both areas' entries after a transfer.
#include <QDialog>
#include <thread>
#include <vector>

#include "msgbase/maintain/MessageTransfer.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TThreadCalls;

class TCopyMails : public QDialog {
  Q_OBJECT
public:
  TCopyMails(TArea& source, TArea& target, std::vector<int> indexes, bool move, QWidget* parent = nullptr);
  ~TCopyMails() override;

  // Shows the dialog modally; true when every message was transferred.
  static bool CopyOrMove(TArea& source, TArea& target, std::vector<int> indexes, bool move, QWidget* parent);

  // The last transfer's outcome (for the caller and the tests).
  const TTransferOutcome& Outcome() const { return outcome_; }

signals:
  void AreasChanged(TArea* source, TArea* target);
  // A transfer's info box is about to be shown (the tests answer it).
  void Informing(const QString& text);

protected:
  void reject() override;

private:
  void StartTransfer();
  void Finished(TTransferOutcome outcome);
  QString Text(std::string_view key, const std::vector<std::u16string>& args = {}) const;

  TArea& source_;
  TArea& target_;
  const std::vector<int> indexes_;
  const bool move_;
  QStackedWidget* pages_;
  QLabel* running_;
  QProgressBar* progress_;
  QPushButton* ok_;
  QPushButton* cancel_;
  TThreadCalls* calls_;
  std::stop_source stop_;
  std::jthread worker_;
  TTransferOutcome outcome_;
};
