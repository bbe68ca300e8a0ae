#pragma once
// Maintenance of one area: removes the messages older than the area's
// maximum age and, oldest first, those beyond its maximum number, each only
// when the area's maintenance mask allows it.
//
// Age is counted in calendar days from the stored arrival date (moved to
// local time when it is stored in UTC) to today; a message without an
// arrival date never expires. Only index records are read, never a body.
#include <cstdint>

#include "msgbase/search/SearchRequest.h"

class TArea;

struct TMaintainResult {
  bool Opened = false;  // false: the index could not be read, nothing changed
  int Removed = 0;
};

// The caller holds the area's exclusive lock. `today` is the local day
// number (TodayLocal).
TMaintainResult MaintainArea(TArea& area, int64_t today);
// What MaintainArea would remove now (the deleted records among them),
// with nothing changed. The caller holds the area's lock.
TMaintainResult MaintenanceWouldRemove(TArea& area, int64_t today);
// The area's maintenance mask as a request.
TSearchRequest MaintenanceMaskOf(const TArea& area);
