#include "msgbase/view/DisplayList.h"

#include <algorithm>
#include <string_view>

#include "msgbase/view/HeaderText.h"

TSortKey SortKeyFromInt(int value) {
  return value >= 1 && value <= 6 ? static_cast<TSortKey>(value) : TSortKey::DateWritten;
}

namespace {
unsigned char FoldAscii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 0x20) : u;
}

// <0, 0, >0 like strcmp, ASCII letters without case.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Key>
void SortByNumber(std::vector<int>& indexes, std::span<const TMailHeader> records, Key key) {
  std::vector<std::pair<uint32_t, int>> keyed;
  keyed.reserve(indexes.size());
  for (int i : indexes) keyed.emplace_back(key(records[i]), i);
  std::sort(keyed.begin(), keyed.end());
  for (size_t k = 0; k < keyed.size(); ++k) indexes[k] = keyed[k].second;
}

template <class Field>
void SortByText(std::vector<int>& indexes, std::span<const TMailHeader> records, Field field) {
  std::sort(indexes.begin(), indexes.end(), [&](int a, int b) {
    int c = CompareNoCase(field(records[a]), field(records[b]));
    return c != 0 ? c < 0 : a < b;
  });
}
}  // namespace

void SortIndexes(std::vector<int>& indexes, std::span<const TMailHeader> records, TSortKey key, bool descending) {
  switch (key) {
    case TSortKey::Sender:
      SortByText(indexes, records, [](const TMailHeader& e) { return e.FromName.View(); });
      break;
    case TSortKey::Receiver:
      SortByText(indexes, records, [](const TMailHeader& e) { return e.ToName.View(); });
      break;
    case TSortKey::Subject:
      SortByText(indexes, records, [](const TMailHeader& e) { return e.Subject.View(); });
      break;
    case TSortKey::DateWritten:
      SortByNumber(indexes, records, [](const TMailHeader& e) { return LocalWritten(e); });
      break;
    case TSortKey::Size:
      SortByNumber(indexes, records, [](const TMailHeader& e) { return e.BodyLength; });
      break;
    case TSortKey::DateReceived:
      break;
  }
  if (descending) std::reverse(indexes.begin(), indexes.end());
}

void TDisplayList::Build(std::span<const TMailHeader> records, const TFilter& shown, TSortKey key, bool descending) {
  indexes_.clear();
  indexes_.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    if (!shown || shown(records[i])) indexes_.push_back(static_cast<int>(i));
  SortIndexes(indexes_, records, key, descending);
  rowOf_.assign(records.size(), -1);
  for (size_t row = 0; row < indexes_.size(); ++row) rowOf_[indexes_[row]] = static_cast<int>(row);
}

int TDisplayList::After(int index) const {
  int row = RowOf(index);
  return row < 0 ? -1 : IndexAt(row + 1);
}

int TDisplayList::Before(int index) const {
  int row = RowOf(index);
  return row < 0 ? -1 : IndexAt(row - 1);
}

int NextWithFlags(std::span<const int> order, std::span<const TMailHeader> records, int current, uint16_t flags) {
  const size_t count = order.size();
  const size_t at = static_cast<size_t>(std::find(order.begin(), order.end(), current) - order.begin());
  const size_t start = at == count ? 0 : at + 1;
  for (size_t step = 0; step < count; ++step) {
    const int index = order[(start + step) % count];
    if (index != current && index >= 0 && static_cast<size_t>(index) < records.size() &&
        records[static_cast<size_t>(index)].Has(flags))
      return index;
  }
  return -1;
}

int FollowUpRow(int rowCount, int focusedRow, const std::function<bool(int row)>& selected) {
  for (int row = focusedRow + 1; row < rowCount; ++row)
    if (!selected(row)) return row;
  for (int row = std::min(focusedRow, rowCount) - 1; row >= 0; --row)
    if (!selected(row)) return row;
  return -1;
}

int FollowUpIndex(std::span<const int> order, std::span<const int> deleted, int focused) {
  auto isDeleted = [&](int row) {
    return std::binary_search(deleted.begin(), deleted.end(), order[static_cast<size_t>(row)]);
  };
  auto focusedAt = std::find(order.begin(), order.end(), focused);
  int focusedRow = focusedAt == order.end() ? -1 : static_cast<int>(focusedAt - order.begin());
  int row = FollowUpRow(static_cast<int>(order.size()), focusedRow, isDeleted);
  if (row < 0) return -1;
  int follow = order[static_cast<size_t>(row)];
  // Every removed message before it moves it up by one.
  return follow - static_cast<int>(std::lower_bound(deleted.begin(), deleted.end(), follow) - deleted.begin());
}
