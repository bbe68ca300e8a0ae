#include "msgbase/maintain/AreaMaintenance.h"

#include <algorithm>
#include <vector>

#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
bool IsDeleted(const TMailHeader& h) { return h.Has(MailStatus::Deleted); }

// Chooses the records that arrived at least `maxAge` days before `today`.
void ChooseByAge(TArea& area, const TSearchRequest& mask, int32_t maxAge, int64_t today, std::vector<bool>& gone) {
  for (int i = area.Count() - 1; i >= 0; --i) {
    const TMailHeader h = area.GetEntry(i);
    if (gone[static_cast<size_t>(i)] || h.DateArrived == 0) continue;
    if (today - StoredDay(h.DateArrived, h.Has(MailStatus::ArrivedUtc)) >= maxAge && mask.MatchesEntry(h, today))
      gone[static_cast<size_t>(i)] = true;
  }
}

// Chooses the oldest records the mask allows until no more than `maxNumber`
// remain.
void ChooseByNumber(TArea& area, const TSearchRequest& mask, int32_t maxNumber, int64_t today,
                    std::vector<bool>& gone) {
  int marked = static_cast<int>(std::count(gone.begin(), gone.end(), true));
  for (int i = 0; i < area.Count() && area.Count() - marked > maxNumber; ++i) {
    if (gone[static_cast<size_t>(i)] || !mask.MatchesEntry(area.GetEntry(i), today)) continue;
    gone[static_cast<size_t>(i)] = true;
    ++marked;
  }
}

// Per record, whether maintenance removes it: deleted already, or chosen by
// the area's limits.
std::vector<bool> Leaving(TArea& area, int64_t today) {
  std::vector<bool> gone(static_cast<size_t>(area.Count()));
  for (int i = 0; i < area.Count(); ++i) gone[static_cast<size_t>(i)] = IsDeleted(area.GetEntry(i));
  const TAreaSettings settings = area.Settings();
  const TSearchRequest mask = MaintenanceMaskOf(area);
  if (settings.ApplyAge) ChooseByAge(area, mask, settings.MaxAge, today, gone);
  if (settings.ApplyNumber) ChooseByNumber(area, mask, settings.MaxNumber, today, gone);
  return gone;
}
}  // namespace

TSearchRequest MaintenanceMaskOf(const TArea& area) {
  return RequestFromStoredKey(area.Settings().Masks.MaintenanceMask, MaintenanceMaskRequest());
}

TMaintainResult MaintainArea(TArea& area, int64_t today) {
  TOpenArea open(area);
  if (!open) return {};
  const std::vector<bool> gone = Leaving(area, today);
  for (int i = 0; i < area.Count(); ++i)
    if (gone[static_cast<size_t>(i)] && !IsDeleted(area.GetEntry(i))) area.MarkDeleted(i);
  const int before = area.Count();
  area.Purge();
  return {true, before - area.Count()};
}

TMaintainResult MaintenanceWouldRemove(TArea& area, int64_t today) {
  TOpenArea open(area);
  if (!open) return {};
  const std::vector<bool> gone = Leaving(area, today);
  return {true, static_cast<int>(std::count(gone.begin(), gone.end(), true))};
}
