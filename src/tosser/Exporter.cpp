#include "tosser/Exporter.h"

#include <exception>
#include <string>

#include "core/Log.h"

bool TExporter::StartExport(TExportConfig config, TExportContext context,
                            std::function<void(const TExportRun& run)> finished) {
  return job_.Start([this, config = std::move(config), context = std::move(context),
                     finished = std::move(finished)](std::stop_token stop) mutable {
    try {
      TExportRun run(std::move(config), std::move(context), view_);
      run.Run(stop);
      if (finished) finished(run);
    } catch (const std::exception& e) {
      LogError(std::string("Export failed: ") + e.what());
    }
  });
}
