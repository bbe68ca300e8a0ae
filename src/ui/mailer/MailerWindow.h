#pragma once
// The mailer window "Harbinet Mailer": one mail session at a time, run on
// the window's own session thread; the log, the status, the device, the
// remote's name, sysop and mailer and the transfer in each direction
// follow it through the concurrent updater. "Auflegen" hangs a running
// session up; "Schliessen" and Escape only hide the window; a session
// goes on without it. When a session has ended, SessionFinished comes on
// the user-interface thread with its target, outcome and log kept for the
// report and the toss.
//
// The status says what goes on: the call, "Verbunden seit" with a ticking
// clock while connected, the redial countdown second by second, and after
// the end why a poll failed (host not found, refused, timed out, TLS, the
// remote's words), not just "Bereit". The files received are listed with
// their sizes below the log once the session has ended. The log is a table
// of time, four-letter code and text. Rates and sizes read in bytes, KB
// or MB.
//
// "Debuginformationen" writes the device's log (bytes sent and received)
// and the protocols' debug trace to the files given, switched also during
// a session; "Protokolldetails erfassen" puts the protocols' debug lines
// into the session log (DEBG).
//
// Destroying the window hangs up and waits for the session thread.
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "comm/QLTime.h"
#include "mailer/MailerCall.h"
#include "mailer/SessionRate.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class TCertificateWarning;
class TConcurrentUpdater;

class TMailerWindow : public QWidget, public TMailerView {
  Q_OBJECT
public:
  // The transfer rates and the status clock are measured with `clock`,
  // which outlives the window.
  explicit TMailerWindow(QWidget* parent = nullptr, const TQLClock& clock = SteadyClock());
  ~TMailerWindow() override;

  // Starts the poll and shows the window; false, and nothing else, when a
  // session runs.
  bool Poll(TMailerSetup setup, TCallOptions options, TPollTarget target);
  bool Running() const { return running_; }
  // When a session runs, tells the user "Mailer ist in Benutzung!" in a
  // box over `owner` and gives true.
  bool RefuseWhileRunning(QWidget* owner);
  // Tells in a box over `owner` that `address` is neither a mailbox nor
  // in the nodelist.
  void ShowUnknownAddress(QWidget* owner, TFidoAddr address);
  void HangUp();
  // Where "Debuginformationen" writes the device log and the debug trace.
  void SetDiagnosticsFiles(std::filesystem::path deviceLog, std::filesystem::path debugTrace);

  const TPollTarget& LastTarget() const { return target_; }
  const TPollOutcome& LastOutcome() const { return outcome_; }
  const std::vector<std::u16string>& LastLines() const { return lines_; }
  // How often the updater shows what the session thread queued.
  TConcurrentUpdater& Updater() { return *updater_; }

  // Called on the session thread.
  void LogLine(const std::u16string& line) override;
  void RemoteInfo(const std::string& system, const std::string& sysop, const std::string& mailer) override;
  void Progress(bool receiving, const TQLProgress& progress) override;
  void Dialling(const std::string& device) override;
  void Connected() override;
  void Redialling(std::chrono::seconds wait) override;
  bool ProtocolDetails() const override { return protocolDetails_; }
  void DeviceInUse(TQLDeviceLog* log) override;

signals:
  void SessionFinished();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  // One direction's display.
  struct TTransferView {
    QLabel* File;
    QLabel* Numbers;
    QProgressBar* Bar;
  };
  TTransferView AddTransfer(class QGridLayout* grid, int row, const char* name, const QString& caption);
  void Finished(TPollOutcome outcome, std::vector<std::u16string> lines);
  // The status after the session: ready, or why it failed (in red).
  void ShowOutcome();
  void ShowReceived();
  void AppendLog(const QString& line);
  // The status clock: the time connected, or the seconds to the next call.
  void Tick();
  void SetStatus(const QString& text, bool failed = false);
  // "Debuginformationen" switched on or off.
  void SetDebugInfo(bool on);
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
  QTreeWidget* log_;
  QTreeWidget* received_;
  TCertificateWarning* certificate_;
  QPushButton* hangUp_;
  QCheckBox* debugInfo_;
  QCheckBox* protocolDetailsBox_;
  std::atomic<bool> protocolDetails_ = false;
  // The device log of the running call and the files; guarded by deviceMutex_.
  std::mutex deviceMutex_;
  TQLDeviceLog* deviceLog_ = nullptr;
  bool deviceLogging_ = false;
  std::filesystem::path deviceLogFile_, debugTraceFile_;
  // Ticks each second while connected or waiting to call again.
  QTimer* statusClock_;
  enum class TClockShows { Nothing, Connected, Redial } clockShows_ = TClockShows::Nothing;
  TQLTime clockFrom_{};  // connected at, or the next call at
  bool running_ = false;
  TPollTarget target_;
  TPollOutcome outcome_;
  std::vector<std::u16string> lines_;
  std::jthread session_;
};
