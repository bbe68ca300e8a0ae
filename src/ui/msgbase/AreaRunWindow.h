#pragma once
// The progress windows of the runs over all areas: maintenance ("Die
// Messagebase wird aufgeräumt ...") and optimisation ("Die Messagebase wird
// optimiert ...", always on top, optionally followed by maintenance). Each
// has a status line, a progress bar with one step per area and "Abbrechen",
// which asks the run to stop before the next area. At most one window of
// each kind exists; it closes itself one second after the run ended.
//
// The run works on a thread of its own; every change of the window happens
// on the user interface thread. Closing the window while the run goes on
// asks it to stop and closes once it has.
#include <QDialog>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "msgbase/maintain/AreaRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TThreadCalls;

class TAreaRunWindow : public QDialog {
  Q_OBJECT
public:
  enum class TKind { Maintenance, Optimisation };

  // Starts maintenance over `areas` (in list order) and shows its window;
  // when one runs already, its window comes to the front.
  static TAreaRunWindow* StartMaintenance(std::vector<TArea*> areas, QWidget* owner);
  // Starts optimisation over `areas`, its window shown or hidden; with
  // `maintainAfterwards` maintenance follows it. When one runs already, it
  // is shown when asked and follows with maintenance when asked.
  static TAreaRunWindow* StartOptimisation(std::vector<TArea*> areas, bool maintainAfterwards, bool shown,
                                           QWidget* owner);
  // The window of that kind, or none.
  static TAreaRunWindow* Current(TKind kind);
  // Whether either run (or maintenance that is still to follow) goes on:
  // the program end waits for this to turn false.
  static bool AnyRunning();

  // A window of `kind` over `areas` that runs nothing until Start; it is the
  // current window of its kind from now on. Use the Start functions above.
  TAreaRunWindow(TKind kind, std::vector<TArea*> areas, QWidget* owner);
  ~TAreaRunWindow() override;
  void Start();
  void SetMaintainAfterwards(bool maintain) { maintainAfterwards_ = maintain; }
  QString StatusText() const;

signals:
  // An area was maintained or compacted: its entry and, when shown, its
  // message list are out of date.
  void AreaDone(TArea* area);

protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape acts as "Abbrechen".
  void reject() override;

private:
  void Step(const TAreaStep& step);
  void Ended(TAreaRunEnd end);
  void Stop();
  QString Text(std::string_view key, const TArea* area = nullptr) const;

  const TKind kind_;
  const std::vector<TArea*> areas_;
  bool maintainAfterwards_ = false;
  bool ended_ = false;
  QLabel* status_;
  QProgressBar* progress_;
  QPushButton* abort_;
  TThreadCalls* calls_;
  std::stop_source stop_;
  std::jthread worker_;
};
