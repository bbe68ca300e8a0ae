#pragma once
// The export window "Export - %s": the report of the running export and its
// counters (echomail, netmail, crash mail and their sum, "Keine" for none),
// with "Schliessen", which only hides the window; an export goes on
// without it. It lives for the whole program run and owns the export
// thread; the thread reaches the window only through queued calls, and
// area list changes (a missing REPORT area) run here while the thread
// waits for them.
//
// The window follows the language (section TExportForm, shared with the
// export's own texts): on a change it renews its labels, its button, the
// idle caption and the "Keine" counters; report lines already written stay.
#include <QWidget>

#include "tosser/Exporter.h"
#include "ui/common/ThreadCalls.h"

class QLabel;
class QListWidget;
class QPushButton;

class TExportWindow : public QWidget, public TExportView {
  Q_OBJECT
public:
  explicit TExportWindow(QWidget* parent = nullptr);
  // Stops a running export between packets and waits for it; what it
  // exported is marked sent, the rest stays unsent.
  ~TExportWindow() override;

  // Starts an export unless one is running, and shows the window.
  void StartExport(TExportConfig config, TExportContext context);
  // From a successful start until ExportFinished.
  bool Running() const { return running_; }

  // Called on the export thread.
  void SetCaption(const std::u16string& text) override;
  void AddReportLine(const std::u16string& line) override;
  void ShowCounters(const TExportCounters& counters) override;
  void AreaStored(TArea& area) override;
  void RunOnOwnerThread(const std::function<void()>& change) override;

signals:
  // New messages were stored in the area (the export's report).
  void AreaChanged(TArea* area);
  // The export thread has ended: nothing of the export touches the message
  // base or the outbound any more.
  void ExportFinished();

private:
  void Post(std::function<void()> call);
  void OnThreadEnded();
  void Counters(const TExportCounters& counters);
  void Retranslate();

  QLabel* echoMail_;
  QLabel* netMail_;
  QLabel* crashMail_;
  QLabel* allMail_;
  QListWidget* report_;
  QPushButton* abortBtn_;
  TExportCounters counters_;
  bool running_ = false;
  TThreadCalls calls_;  // outlives the export thread, which posts through it
  TExporter exporter_;
};
