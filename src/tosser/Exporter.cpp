#include "tosser/Exporter.h"

#include <exception>
#include <string>

#include "core/Log.h"

TExporter::~TExporter() {
  Abort();
  Wait();
}

bool TExporter::StartExport(TExportConfig config, TExportContext context,
                            std::function<void(const TExportRun& run)> finished) {
  if (running_.exchange(true)) return false;
  Wait();
  worker_ = std::jthread([this, config = std::move(config), context = std::move(context),
                          finished = std::move(finished)](std::stop_token stop) mutable {
    try {
      TExportRun run(std::move(config), std::move(context), view_);
      run.Run(stop);
      if (finished) finished(run);
    } catch (const std::exception& e) {
      LogError(std::string("Export failed: ") + e.what());
    }
    running_ = false;
  });
  return true;
}

void TExporter::Abort() {
  if (worker_.joinable()) worker_.request_stop();
}

void TExporter::Wait() {
  if (worker_.joinable()) worker_.join();
}
