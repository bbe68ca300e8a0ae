#pragma once
// The import thread: runs one TTossRun at a time, in the background. Only
// one import runs in the whole program; a start while one runs does nothing.
// Destroying the tosser aborts a running import (between files) and waits
// for it: the mail already read is still stored.
#include <functional>

#include "core/BackgroundJob.h"
#include "tosser/TossRun.h"

class TTosser {
public:
  explicit TTosser(TTossView& view) : view_(view) {}

  // Starts an import; false when one is running. `finished` runs on the
  // import thread after the run, with the run's outcome.
  bool StartImport(TTossConfig config, TTossContext context,
                   std::function<void(const TTossRun& run)> finished = {});
  // Sets the abort flag of the running import.
  void Abort() { job_.Abort(); }
  bool Running() const { return job_.Running(); }
  // Waits until the import thread has ended.
  void Wait() { job_.Wait(); }

private:
  TTossView& view_;
  TBackgroundJob job_;  // last: stopped and joined before the view may go
};
