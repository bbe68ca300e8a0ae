#include "msgbase/storage/AreaListOrder.h"

#include "msgbase/storage/AreaList.h"

namespace {
constexpr int FirstSorted = 3;  // the fixed areas stay on top
constexpr int SmallestSorted = 5;
}  // namespace

void SortAreaList(TAreaList& areas) {
  if (areas.Count() < SmallestSorted) return;
  auto separator = [&areas](int i) { return areas.Item(i)->Type() == AreaType::Separator; };
  // An insertion sort that stops at separators: stable, and it moves each
  // entry only past its own stretch.
  areas.BeginUpdate();
  for (int i = FirstSorted + 1; i < areas.Count(); ++i) {
    if (separator(i)) continue;
    for (int j = i; j > FirstSorted && !separator(j - 1) && areas.Name(j) < areas.Name(j - 1); --j) areas.MoveUp(j);
  }
  areas.EndUpdate();
}
