#pragma once
// The mailer window "Harbinet Mailer": one mail session at a time, run on
// the window's own session thread; the log, the status, the remote's
// name, sysop and mailer and the transfer in each direction follow it
// through the concurrent updater. "Auflegen" hangs a running session up,
// "Schliessen" only hides the window; a session goes on without it. When a
// session has ended, SessionFinished comes on the user-interface thread
// with its target, outcome and log kept for the report and the toss.
// Destroying the window hangs up and waits for the session thread.
#include <QWidget>
#include <thread>

#include "comm/QLTime.h"
#include "mailer/MailerCall.h"
#include "mailer/SessionRate.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TConcurrentUpdater;

class TMailerWindow : public QWidget, public TMailerView {
  Q_OBJECT
public:
  // The transfer rates are measured with `clock`, which outlives the window.
  explicit TMailerWindow(QWidget* parent = nullptr, const TQLClock& clock = SteadyClock());
  ~TMailerWindow() override;

  // Starts the poll and shows the window; false when a session runs.
  bool Poll(TMailerSetup setup, TCallOptions options, TPollTarget target);
  bool Running() const { return running_; }
  void HangUp();

  const TPollTarget& LastTarget() const { return target_; }
  const TPollOutcome& LastOutcome() const { return outcome_; }
  const std::vector<std::u16string>& LastLines() const { return lines_; }
  // How often the updater shows what the session thread queued.
  TConcurrentUpdater& Updater() { return *updater_; }

  // Called on the session thread.
  void LogLine(const std::u16string& line) override;
  void RemoteInfo(const std::string& system, const std::string& sysop, const std::string& mailer) override;
  void Progress(bool receiving, const TQLProgress& progress) override;

signals:
  void SessionFinished();

private:
  // One direction's display.
  struct TTransferView {
    QLabel* File;
    QLabel* Numbers;
    QProgressBar* Bar;
  };
  TTransferView AddTransfer(class QGridLayout* grid, int row, const char* name, const QString& caption);
  void Finished(TPollOutcome outcome, std::vector<std::u16string> lines);
  void Retranslate();

  const TQLClock& clock_;
  TConcurrentUpdater* updater_;
  QLabel* status_;
  QLabel* device_;
  QLabel* system_;
  QLabel* sysop_;
  QLabel* mailer_;
  TTransferView rx_, tx_;
  // Used by the session thread only, and set anew before it starts.
  TSessionRate rxRate_, txRate_;
  QPlainTextEdit* log_;
  QPushButton* hangUp_;
  bool running_ = false;
  TPollTarget target_;
  TPollOutcome outcome_;
  std::vector<std::u16string> lines_;
  std::jthread session_;
};
