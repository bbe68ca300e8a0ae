#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a call on the user interface thread,
// so that a logout or a kill ends the program through its normal shutdown
// (which saves the configuration) instead of losing the run's changes.
// When it goes, the handling before it comes back.
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
  Q_OBJECT
public:
  explicit TTerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TTerminationSignals() override;

private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[3] = {};
};

// For the whole run, before any thread starts. SIGXFSZ is ignored, so a
// write beyond the file size limit fails with EFBIG and the code that
// writes reports it. SIGTERM, SIGINT and SIGHUP that nothing else handles
// remove the busy flags the process holds, then end it as the signal does.
void PrepareProcessSignals();
