/*
 * Runs the program's one import on a background job. A process-wide flag admits one start at a
 * time. The job's thread holds the inbound lock while a TTossRun runs, then hands the run to
 * `finished`, and clears the flag at the end.
 */
#include "tosser/Tosser.h"

#include <atomic>
#include <exception>
#include <string>

#include "core/Log.h"
#include "tosser/InboundLock.h"

namespace {
// Set while any import of the program runs.
std::atomic<bool> importRunning = false;
}  // namespace

bool TTosser::StartImport(TTossConfig config, TTossContext context,
                          std::function<void(const TTossRun& run)> finished) {
  bool expected = false;
  // Only the caller that turns the flag from false to true goes on; any other start returns false
  // without touching the job.
  if (!importRunning.compare_exchange_strong(expected, true)) return false;
  const bool started = job_.Start([this, config = std::move(config), context = std::move(context),
                                   finished = std::move(finished)](std::stop_token stop) mutable {
    try {
      const std::lock_guard inbound(InboundMutex());
      TTossRun run(std::move(config), std::move(context), view_);
      run.Run(stop);
      if (finished) finished(run);
    } catch (const std::exception& e) {
      LogError(std::string("Import failed: ") + e.what());
      view_.TossFinished({});
    }
    // This is reached after the try block, on success and after an exception alike. The inbound
    // lock is already released here, so the next import can take it.
    importRunning = false;
  });
  // A job that did not start never runs the lambda, so the flag is cleared here instead.
  if (!started) importRunning = false;
  return started;
}
