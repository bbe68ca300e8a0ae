#include "msgbase/view/AreaView.h"

#include <algorithm>
#include <numeric>

void TAreaView::Reload(TArea* area, const TDisplayList::TFilter& shown, TSortKey key, bool descending,
                       std::u16string_view toWord) {
  area_ = area;
  records_.clear();
  if (area_) {
    int count = area_->Count();
    records_.reserve(static_cast<size_t>(count));
    try {
      for (int i = 0; i < count; ++i) records_.push_back(area_->GetEntry(i));
    } catch (const EAreaHeaderMsgIndexOutOfRange&) {
      // The area shrank while it was read; the entries read so far stand.
    }
  }
  list_.Build(records_, shown, key, descending);
  threads_.Build(records_, toWord);
}

void TAreaView::Resort(const TDisplayList::TFilter& shown, TSortKey key, bool descending) {
  list_.Build(records_, shown, key, descending);
}

std::vector<int> TAreaView::DisplayOrder(bool threads) const {
  return threads ? threads_.IndexesInOrder() : list_.Indexes();
}

std::vector<int> TAreaView::ChangeFlags(std::span<const int> indexes, uint16_t mask, TFlagOp op) {
  std::vector<int> tops;
  if (!area_) return tops;
  for (int index : indexes) {
    if (index < 0 || index >= Count()) continue;
    try {
      area_->ChangeFlags(index, mask, op);
      records_[static_cast<size_t>(index)] = area_->GetEntry(index);
    } catch (const EAreaHeaderMsgIndexOutOfRange&) {
      continue;
    }
    tops.push_back(threads_.TopOf(index));
  }
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  for (int top : tops) threads_.Recount(records_, top);
  return tops;
}

std::vector<int> TAreaView::AllIndexes() const {
  std::vector<int> all(records_.size());
  std::iota(all.begin(), all.end(), 0);
  return all;
}
