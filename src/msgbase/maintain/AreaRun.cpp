#include "msgbase/maintain/AreaRun.h"

#include <filesystem>

#include "core/ExceptionText.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
bool Maintains(const TArea& area, const TAreaRunWork& work) {
  return work.Maintain && (!work.OnlyMaintained || area.Settings().Maintain);
}

bool Skips(const TArea& area, const TAreaRunWork& work) {
  return area.Type() == AreaType::Separator || (!work.Compact && !Maintains(area, work));
}

// The work on one locked area; Done or Failed.
void WorkOn(TArea& area, const TAreaRunWork& work, TAreaStep& step) {
  step.BytesBefore = AreaFileBytes(area);
  step.Kind = TAreaStepKind::Done;
  {
    // Held open across both steps, the index is read once and written once:
    // compaction writes the maintained records as its new index.
    TOpenArea open(area);
    if (Maintains(area, work)) {
      const TMaintainResult result =
          work.DryRun ? MaintenanceWouldRemove(area, TodayLocal()) : MaintainArea(area, TodayLocal());
      if (!result.Opened) step.Kind = TAreaStepKind::Failed;
      step.Removed = result.Removed;
    }
    if (work.Compact && !work.DryRun && step.Kind == TAreaStepKind::Done && !area.CompactBody()) {
      step.Kind = TAreaStepKind::Failed;
      step.Error = "the compaction failed (the log says why); the area's files are as they were";
    }
  }
  step.BytesAfter = AreaFileBytes(area);
}
}  // namespace

uint64_t AreaFileBytes(const TArea& area) {
  uint64_t bytes = 0;
  for (const char* extension : {".PackedIndex", ".PackedBody"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(area.FilePath(extension), ec);
    if (!ec) bytes += size;
  }
  return bytes;
}

TAreaRunEnd RunOverAreas(std::span<TArea* const> areas, const TAreaRunWork& work, std::stop_token stop,
                         const std::function<void(const TAreaStep&)>& report) {
  for (size_t i = 0; i < areas.size(); ++i) {
    if (stop.stop_requested()) return TAreaRunEnd::Stopped;
    TAreaStep step;
    step.Area = areas[i];
    step.Position = static_cast<int>(i);
    if (Skips(*step.Area, work)) {
      report(step);
      continue;
    }
    step.Kind = TAreaStepKind::Locking;
    report(step);
    {
      TAreaLockGuard lock(*step.Area, true, stop, work.LockDeadline);
      if (lock.OwnsLock()) {
        step.Kind = TAreaStepKind::Working;
        report(step);
        try {
          WorkOn(*step.Area, work, step);
        } catch (...) {
          step.Kind = TAreaStepKind::Failed;
          step.Error = CurrentExceptionText();
        }
      } else if (stop.stop_requested()) {
        return TAreaRunEnd::Stopped;
      } else {
        step.Kind = TAreaStepKind::Busy;
      }
    }
    report(step);
  }
  return TAreaRunEnd::Finished;
}
