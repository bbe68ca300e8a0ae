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
