#pragma once
// The main window's mail work: the import, the export and the poll, each
// in its own window, and the tracking of every piece of work that must end
// before the program may close.
//
// Contract:
// - "Import" and "Export" start their run in the background from the setup
//   given, unless one runs already or closing has begun; without a setup the
//   command cannot start (the window keeps it disabled).
// - A poll runs the mail sequence of mailwork/MailSequence.h: PollMailbox
//   starts the export (unless it runs already), the mailer window calls the
//   chosen mailbox once the export has ended, and the import follows the
//   session when the setup's `AutoImport` asks for it and files came (queued,
//   so the session's own news are handled first). Nothing starts once
//   closing has begun.
// - The windows' news come out as the controller's signals: an area a run
//   stored into, and the end of each import, export and mailer session.
//   They are emitted before the controller's own check of the tracked work.
// - Tracked work: `running` tells whether it still runs, and the signal
//   `finished` of `work`, after which `running` is false, brings the check
//   back. Once closing has begun and no tracked work runs any more,
//   AllWorkEnded is emitted (queued), so the window can close again.
// Every method runs on the user-interface thread.
#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "mailer/MailerCall.h"
#include "mailwork/MailSequence.h"
#include "msgbase/storage/Area.h"
#include "tosser/ExportRun.h"
#include "tosser/TossRun.h"

class QWidget;
class TExportWindow;
class TImportWindow;
class TMailerWindow;

class TMailWorkController : public QObject {
  Q_OBJECT
public:
  // The import, export and mailer windows are made as children of `window`.
  explicit TMailWorkController(QWidget* window);

  template <class TWorkObject, class TSignal>
  void TrackWork(TWorkObject* work, TSignal finished, std::function<bool()> running) {
    work_.push_back({work, std::move(running)});
    connect(work, finished, this, &TMailWorkController::OnWorkFinished, Qt::QueuedConnection);
  }
  void TrackWork(QThread* worker) {
    TrackWork(worker, &QThread::finished, [worker] { return !worker->isFinished(); });
  }
  // Whether any tracked work still runs.
  bool WorkRunning();
  // An import or an export reads and writes the areas.
  bool MailRunning() const;
  // From now on no work starts; the end of the last tracked work emits AllWorkEnded.
  void BeginClosing() { closing_ = true; }
  bool Closing() const { return closing_; }

  // Builds the configuration and context of one import from the current settings.
  using TImportSetup = std::function<std::pair<TTossConfig, TTossContext>()>;
  void SetImportSetup(TImportSetup setup) { importSetup_ = std::move(setup); }
  bool CanImport() const { return static_cast<bool>(importSetup_); }
  void StartImport();
  TImportWindow* ImportWindow() const { return importWindow_; }

  // Builds the configuration and context of one export from the current settings.
  using TExportSetup = std::function<std::pair<TExportConfig, TExportContext>()>;
  void SetExportSetup(TExportSetup setup) { exportSetup_ = std::move(setup); }
  bool CanExport() const { return static_cast<bool>(exportSetup_); }
  void StartExport();
  TExportWindow* ExportWindow() const { return exportWindow_; }

  // What a poll needs of the current settings: the session setup and the
  // mailboxes as targets, in their order.
  struct TPollSetup {
    TMailerSetup Setup;
    TCallOptions Options;
    std::vector<TPollTarget> Mailboxes;
    TAutoImport AutoImport = TAutoImport::Never;
    std::string NodelistIndex;  // where the nodelist index lies, for PollAddress
  };
  void SetPollSetup(std::function<TPollSetup()> setup) { pollSetup_ = std::move(setup); }
  // The mailboxes a poll may call now, in their order (none without a setup).
  std::vector<TPollTarget> PollTargets() const;
  // A poll needs the export before it and at least one mailbox.
  bool CanPoll() const;
  // Polls the mailbox at `index` of PollTargets after a scan; an index out of range does nothing.
  void PollMailbox(int index);
  // Polls `address` after a scan: the first mailbox with that address,
  // else the node as the nodelist lists it; an address neither knows is
  // told in a box and nothing starts.
  void PollAddress(TFidoAddr address);
  TMailerWindow* MailerWindow() const { return mailerWindow_; }

signals:
  void AreaChanged(TArea* area);
  void ImportEnded();
  void ExportEnded();
  void SessionEnded();
  void AllWorkEnded();

private:
  // Whether a poll may start now; a running session is told in a box.
  bool PollAllowed();
  // The export, then `target` with `poll`'s setup.
  void StartPoll(TPollSetup poll, TPollTarget target);
  void OnWorkFinished();
  // The export has ended: the poll waiting for it, if any, starts.
  void StartPendingPoll();
  // The polled session has ended: the import, if the sequence asks for it.
  void FollowSession();

  struct TWork {
    QPointer<QObject> Object;
    std::function<bool()> Running;
  };
  std::vector<TWork> work_;
  bool closing_ = false;
  TImportWindow* importWindow_ = nullptr;
  TImportSetup importSetup_;
  TExportWindow* exportWindow_ = nullptr;
  TExportSetup exportSetup_;
  TMailerWindow* mailerWindow_ = nullptr;
  std::function<TPollSetup()> pollSetup_;
  std::optional<TPollSetup> pollAfterScan_;  // the setup's one mailbox
  std::optional<TMailSequence> sequence_;    // the poll's run, from its scan to its toss
};
