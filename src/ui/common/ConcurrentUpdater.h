#pragma once
// The user-interface side of TQLConcurrentUpdater: device and protocol
// threads queue changes to widgets here, and a timer on the thread this
// object lives on runs the whole queue every interval (500 ms unless
// changed). A caption or a visibility replaces the one still waiting for
// the same widget; memo lines, progress and calls all run, in order. A
// widget destroyed before its job runs is left alone. Jobs still waiting
// when the updater goes are dropped.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ui/common/UpdateQueue.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

class TConcurrentUpdater : public QObject {
  Q_OBJECT
public:
  explicit TConcurrentUpdater(QObject* parent = nullptr);
  ~TConcurrentUpdater() override;

  // Callable from any thread.
  void UpdateLabel(QLabel* label, const QString& text);
  void AddMemoLine(QPlainTextEdit* memo, const QString& line);
  // −1 leaves that value as it is; minimum, maximum and position are set
  // in this order.
  void UpdateProgressBar(QProgressBar* bar, int minimum, int position, int maximum);
  void SetVisible(QWidget* widget, bool visible);
  void Exec(std::function<void()> call);

  int Interval() const { return queue_.Interval(); }
  // On the user-interface thread.
  void SetInterval(int milliseconds);

private:
  template <typename W>
  void QueueFor(TQLConcurrentUpdater::TKind kind, bool replace, W* widget, std::function<void(W*)> change);

  TQLConcurrentUpdater queue_;
  QTimer timer_;
};
