#pragma once
// The import window "Import - %s": the counters of the running import
// (packets, messages read, messages stored, elapsed time), its report and
// the list of mail addressed to the user, with Abort while it runs and
// Close afterwards. It lives for the whole program run and owns the import
// thread; the thread reaches the window only through queued calls, and
// area list changes run here while the thread waits for them.
//
// The window follows the language (section TImportWindow): on a change it
// renews its labels, buttons, the idle caption and the "Keine" counters;
// report lines already written stay as they are.
#include <QWidget>

#include "tosser/Tosser.h"
#include "ui/common/ThreadCalls.h"

class QLabel;
class QListWidget;
class QPushButton;

class TImportWindow : public QWidget, public TTossView {
  Q_OBJECT
public:
  explicit TImportWindow(QWidget* parent = nullptr);
  // Aborts a running import and waits for it; its mail is still stored.
  ~TImportWindow() override;

  // Starts an import unless one is running, and shows the window.
  void StartImport(TTossConfig config, TTossContext context);
  // From a successful start until ImportFinished.
  bool Running() const { return running_; }
  // The messages addressed to the user that the last import stored; 0
  // while an import runs and after one that ended before its count.
  int LastToSysop() const { return lastToSysop_; }

  // Called on the import thread.
  void TossStarted() override;
  void SetCaption(const std::u16string& text) override;
  void AddReportLine(const std::u16string& line) override;
  void AddToSysopLine(const std::u16string& line) override;
  void ShowCounters(const TTossCounters& counters) override;
  void AreaStored(TArea& area) override;
  void ShowInfo(const std::u16string& title, const std::u16string& text) override;
  void TossFinished(const TTossCounters& counters) override;
  void RunOnOwnerThread(const std::function<void()>& change) override;

signals:
  // New messages were stored in the area (the main window refreshes).
  void AreaChanged(TArea* area);
  // The import thread has ended, report message and all: nothing of the
  // import touches the message base any more.
  void ImportFinished();

private:
  void Post(std::function<void()> call);
  void OnThreadEnded();
  void Counters(const TTossCounters& counters);
  void Retranslate();

  QLabel* cntPkts_;
  QLabel* tossed_;
  QLabel* written_;
  QLabel* tossTime_;
  QListWidget* report_;
  QListWidget* toSysop_;
  QPushButton* abortBtn_;
  QPushButton* closeBtn_;
  bool running_ = false;
  bool tossing_ = false;    // from TossStarted to TossFinished: the run captions the window
  bool uncounted_ = false;  // the run has shown no counters yet
  int lastToSysop_ = 0;
  TThreadCalls calls_;  // outlives the import thread, which posts through it
  TTosser tosser_;
};
