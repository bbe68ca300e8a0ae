#include "msgbase/maintain/AreaMaintenance.h"

#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
bool IsDeleted(const TMailHeader& h) { return h.Has(MailStatus::Deleted); }

// Marks the records that arrived at least `maxAge` days before `today`.
void MarkByAge(TArea& area, const TSearchRequest& mask, int32_t maxAge, int64_t today) {
  for (int i = area.Count() - 1; i >= 0; --i) {
    const TMailHeader h = area.GetEntry(i);
    if (IsDeleted(h) || h.DateArrived == 0) continue;
    if (today - StoredDay(h.DateArrived, h.Has(MailStatus::ArrivedUtc)) >= maxAge && mask.MatchesEntry(h, today))
      area.MarkDeleted(i);
  }
}

// Marks the oldest records the mask allows until no more than `maxNumber`
// remain unmarked.
void MarkByNumber(TArea& area, const TSearchRequest& mask, int32_t maxNumber, int64_t today) {
  int marked = 0;
  for (int i = 0; i < area.Count(); ++i)
    if (IsDeleted(area.GetEntry(i))) ++marked;
  for (int i = 0; i < area.Count() && area.Count() - marked > maxNumber; ++i) {
    const TMailHeader h = area.GetEntry(i);
    if (IsDeleted(h) || !mask.MatchesEntry(h, today)) continue;
    area.MarkDeleted(i);
    ++marked;
  }
}
}  // namespace

TSearchRequest MaintenanceMaskOf(const TArea& area) {
  return RequestFromStoredKey(area.Settings().Masks.MaintenanceMask, MaintenanceMaskRequest());
}

TMaintainResult MaintainArea(TArea& area, int64_t today) {
  TOpenArea open(area);
  if (!open) return {};
  const TAreaSettings settings = area.Settings();
  const TSearchRequest mask = MaintenanceMaskOf(area);
  if (settings.ApplyAge) MarkByAge(area, mask, settings.MaxAge, today);
  if (settings.ApplyNumber) MarkByNumber(area, mask, settings.MaxNumber, today);
  const int before = area.Count();
  area.Purge();
  return {true, before - area.Count()};
}
