#include "msgbase/view/UnreadAreaOrder.h"

#include <algorithm>
#include <vector>

#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaType.h"

namespace {
bool InternalCollection(const TArea& area) {
  const uint8_t type = area.Type();
  return type == AreaType::Badmail || type == AreaType::Dupes || type == AreaType::Report;
}

// `shown` with the internal collections moved last, each part in its order.
std::vector<TArea*> UnreadAreaOrder(std::span<TArea* const> shown) {
  std::vector<TArea*> order(shown.begin(), shown.end());
  std::stable_partition(order.begin(), order.end(), [](const TArea* area) { return !InternalCollection(*area); });
  return order;
}
}  // namespace

TArea* NextAreaWithUnread(std::span<TArea* const> shown, const TArea* current) {
  const std::vector<TArea*> order = UnreadAreaOrder(shown);
  const size_t count = order.size();
  const size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), current) - order.begin());
  const size_t start = at == count ? 0 : at + 1;
  for (size_t step = 0; step < count; ++step) {
    TArea* area = order[(start + step) % count];
    if (area != current && area->Type() != AreaType::Separator && area->Counters().UnreadCount > 0) return area;
  }
  return nullptr;
}
