#include "tosser/Tosser.h"

#include <exception>
#include <string>

#include "core/Log.h"

namespace {
// Set while any import of the program runs.
std::atomic<bool> importRunning = false;
}  // namespace

TTosser::~TTosser() {
  Abort();
  Wait();
}

bool TTosser::StartImport(TTossConfig config, TTossContext context,
                          std::function<void(const TTossRun& run)> finished) {
  bool expected = false;
  if (!importRunning.compare_exchange_strong(expected, true)) return false;
  Wait();
  running_ = true;
  worker_ = std::jthread([this, config = std::move(config), context = std::move(context),
                          finished = std::move(finished)](std::stop_token stop) mutable {
    try {
      TTossRun run(std::move(config), std::move(context), view_);
      run.Run(stop);
      if (finished) finished(run);
    } catch (const std::exception& e) {
      LogError(std::string("Import failed: ") + e.what());
      view_.TossFinished({});
    }
    running_ = false;
    importRunning = false;
  });
  return true;
}

void TTosser::Abort() {
  if (worker_.joinable()) worker_.request_stop();
}

void TTosser::Wait() {
  if (worker_.joinable()) worker_.join();
}
