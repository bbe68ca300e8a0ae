#pragma once
// The nodelist processing window "Nodelistenverarbeitung": the report of
// the running or last update (each line with its date and time), a status
// line, "Abbrechen" while the update runs and "Schließen" afterwards. It
// lives for the program run and is hidden when closed.
//
// BeginProcessing runs the update forced (the index is compiled even when
// no list changed) on a thread of its own, unless one runs.
//
// In automatic mode (StartAutomatic) the window also looks every 10
// seconds, and once at once, for new lists and difference files wherever
// they were placed: Tick runs an update that is not forced, without showing
// the window, unless the mode is off, a mailer session runs, an update runs
// or an import holds the inbound (the next tick tries again). Such an update
// replaces the report only when it unpacked or compiled something. The update
// works under the inbound's lock: while an import holds it, the window says
// it waits. "Abbrechen" stops the update before its next archive or step;
// destroying the window stops it and waits for it. The report message goes
// into REPORT as after an import, when "Report" `Process` asks for it.
//
// The thread reaches the window only through queued calls, and area list
// changes (a missing REPORT area) run here while it waits for them.
#include <QWidget>
#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

#include "tosser/ListUpdate.h"
#include "tosser/TossView.h"
#include "ui/common/ThreadCalls.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class TProcWin : public QWidget, public TTossView {
  Q_OBJECT
public:
  // Builds one update's configuration from the current settings.
  using TSetup = std::function<TListUpdateStepConfig()>;
  explicit TProcWin(TSetup setup, QWidget* parent = nullptr);
  ~TProcWin() override;

  // Shows the window and starts a forced update unless one runs.
  void BeginProcessing();

  struct TAutomatic {
    std::function<bool()> Enabled;  // the automatic mode is chosen now
    std::function<bool()> Busy;     // a mailer session runs
  };
  // Starts the 10-second timer and ticks once.
  void StartAutomatic(TAutomatic automatic);
  // One look for new lists, as the timer does it.
  void Tick();
  // From a start until ProcessingFinished.
  bool Running() const { return running_; }
  QString StatusText() const;
  QStringList ReportLines() const;

  // Called on the update's thread.
  void ShowInfo(const std::u16string& title, const std::u16string& text) override;
  void AreaStored(TArea& area) override;
  void RunOnOwnerThread(const std::function<void()>& change) override;

signals:
  // New messages were stored in the area (the report).
  void AreaChanged(TArea* area);
  // The update's thread has ended.
  void ProcessingFinished();
  // The update compiled a new index; `text` says so ("MSG_ListsUpdated"),
  // also in the status line.
  void ListsUpdated(const QString& text);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // Starts an update on the thread; `forced` ones wait for the inbound and
  // start with an empty report.
  void Start(bool forced);
  void AddReportLine(const QString& line);
  void Stop();
  void Ended(bool stopped);
  void SetStatus(const char* key);
  void Retranslate();

  TSetup setup_;
  QLabel* status_;
  QListWidget* report_;
  QPushButton* abort_;
  QPushButton* close_;
  const char* statusKey_ = "MSG_Idle";  // the status line's text, composed again on a language change
  QString statusText_;                  // ... or the update's own text
  bool running_ = false;
  bool reportStale_ = false;  // the next line replaces the report
  TAutomatic automatic_;
  QTimer* timer_ = nullptr;
  std::atomic<bool> threadDone_ = true;
  TThreadCalls calls_;  // outlives the thread, which posts through it
  std::stop_source stop_;
  std::jthread worker_;
};
