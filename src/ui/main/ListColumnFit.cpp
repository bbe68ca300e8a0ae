#include "ui/main/ListColumnFit.h"

#include <algorithm>

std::vector<int> FitListColumns(int available, int fixed, int subjectMin, std::span<const TGiveWay> giveWay) {
  std::vector<int> widths;
  int missing = fixed + subjectMin - available;
  for (const TGiveWay& column : giveWay) {
    widths.push_back(column.Want);
    missing += column.Want;
  }
  for (size_t i = 0; i < giveWay.size() && missing > 0; ++i) {
    int taken = std::min(std::max(0, widths[i] - giveWay[i].Min), missing);
    widths[i] -= taken;
    missing -= taken;
  }
  return widths;
}
