#pragma once
// The export thread: runs one TExportRun at a time, in the background; a
// start while one runs does nothing. Destroying the exporter stops a
// running export (between packets) and waits for it; what was exported is
// marked, the rest stays unsent.
#include <atomic>
#include <functional>
#include <thread>

#include "tosser/ExportRun.h"

class TExporter {
public:
  explicit TExporter(TExportView& view) : view_(view) {}
  ~TExporter();
  TExporter(const TExporter&) = delete;
  TExporter& operator=(const TExporter&) = delete;

  // Starts an export; false when one is running. `finished` runs on the
  // export thread after the run, with its outcome.
  bool StartExport(TExportConfig config, TExportContext context,
                   std::function<void(const TExportRun& run)> finished = {});
  void Abort();
  bool Running() const { return running_; }
  // Waits until the export thread has ended.
  void Wait();

private:
  TExportView& view_;
  std::atomic<bool> running_ = false;
  std::jthread worker_;
};
