#include "msgbase/storage/AreaRemoval.h"

#include <mutex>

#include "core/Log.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"

TAreaRemoval RemoveArea(TAreaList& areas, TArea& area) {
  if (areas.IndexOfObject(&area) < 0) return TAreaRemoval::NotFound;
  if (area.IsOpen() || area.Lock().IsLocked()) return TAreaRemoval::InUse;
  {
    TAreaLockGuard lock(area, true, std::try_to_lock);
    if (!lock.OwnsLock() || area.IsOpen()) return TAreaRemoval::InUse;
    area.DeleteAreaFiles();
  }
  LogInfo("Area " + area.Name() + " deleted");
  areas.Delete(areas.IndexOfObject(&area));
  return TAreaRemoval::Deleted;
}

