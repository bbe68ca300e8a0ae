#pragma once
// The export thread: runs one TExportRun at a time, in the background; a
// start while one runs does nothing. Destroying the exporter stops a
// running export (between packets) and waits for it; what was exported is
// marked, the rest stays unsent.
#include <functional>

#include "core/BackgroundJob.h"
#include "tosser/ExportRun.h"

class TExporter {
public:
  explicit TExporter(TExportView& view) : view_(view) {}

  // Starts an export; false when one is running. `finished` runs on the
  // export thread after the run, with its outcome.
  bool StartExport(TExportConfig config, TExportContext context,
                   std::function<void(const TExportRun& run)> finished = {});
  void Abort() { job_.Abort(); }
  bool Running() const { return job_.Running(); }
  // Waits until the export thread has ended.
  void Wait() { job_.Wait(); }

private:
  TExportView& view_;
  TBackgroundJob job_;  // last: stopped and joined before the view may go
};
