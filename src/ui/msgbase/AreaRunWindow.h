#pragma once
// The progress windows of the runs over all areas: maintenance ("Die
// Messagebase wird aufgeräumt ...") and optimisation ("Die Messagebase wird
// optimiert ...", always on top, optionally followed by maintenance). Each
// has a status line, a progress bar with one step per area and "Abbrechen",
// which asks the run to stop before the next area. At most one window of
// each kind runs at a time.
//
// When the run has ended the window says what was done (areas worked on,
// messages removed, bytes freed) and offers "Schließen" as its default
// button. A window the program started on its own (at its start or end)
// closes itself a second later; one the user started stays until he closes
// it. An ended window always closes when asked, so it never holds up the
// end of the program.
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
  // Who asked for the run: the program's own runs close their window by themselves.
  enum class TStarter { User, Program };

  // Starts maintenance over `areas` (in list order) and shows its window;
  // when one runs already, its window comes to the front.
  static TAreaRunWindow* StartMaintenance(std::vector<TArea*> areas, QWidget* owner,
                                          TStarter starter = TStarter::User);
  // Starts optimisation over `areas`, its window shown or hidden; with
  // `maintainAfterwards` maintenance (started by the same starter) follows
  // it. When one runs already, it is shown when asked and follows with
  // maintenance when asked.
  static TAreaRunWindow* StartOptimisation(std::vector<TArea*> areas, bool maintainAfterwards, bool shown,
                                           QWidget* owner, TStarter starter = TStarter::Program);
  // The window of that kind, or none.
  static TAreaRunWindow* Current(TKind kind);
  // Whether either run (or maintenance that is still to follow) goes on:
  // the program end waits for this to turn false.
  static bool AnyRunning();
  // Asks both runs to stop before their next area; no maintenance follows.
  static void StopAll();

  // A window of `kind` over `areas` that runs nothing until Start; it is the
  // current window of its kind from now on. Use the Start functions above.
  TAreaRunWindow(TKind kind, std::vector<TArea*> areas, QWidget* owner, TStarter starter = TStarter::User);
  ~TAreaRunWindow() override;
  void Start();
  void SetMaintainAfterwards(bool maintain) { maintainAfterwards_ = maintain; }
  QString StatusText() const;
  // What the ended run did; empty while it runs.
  QString SummaryText() const;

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
  QString Text(std::string_view key, const std::vector<std::u16string>& args) const;

  // What the run did so far.
  struct TTally {
    long long Areas = 0;
    long long Removed = 0;
    long long BytesFreed = 0;
  };

  const TKind kind_;
  const std::vector<TArea*> areas_;
  const TStarter starter_;
  bool maintainAfterwards_ = false;
  bool ended_ = false;
  bool closeAsked_ = false;  // closed while running: the window goes when the run has stopped
  TTally tally_;
  QLabel* status_;
  QLabel* summary_;
  QProgressBar* progress_;
  QPushButton* abort_;
  QPushButton* close_;
  TThreadCalls* calls_;
  std::stop_source stop_;
  std::jthread worker_;
};
