#pragma once
// What the message list shows of one open area: a snapshot of its index
// entries, the display list and the thread tree over that snapshot.
//
// Guarantees:
// - Nothing here reads a message body; an area of any size is listed from
//   its index alone.
// - Flag changes go to the area first and then to the snapshot and to the
//   thread aggregates, so the area's counters (status line, folder counts),
//   the rows and the topics always agree.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/storage/Area.h"
#include "msgbase/view/DisplayList.h"
#include "msgbase/view/ThreadTree.h"

class TAreaView {
public:
  // Takes a fresh snapshot of `area` (none: empty) and builds both views.
  void Reload(TArea* area, const TDisplayList::TFilter& shown, TSortKey key, bool descending,
              std::u16string_view toWord);
  // Rebuilds the display list in another order (the thread tree stays).
  void Resort(const TDisplayList::TFilter& shown, TSortKey key, bool descending);

  TArea* Area() const { return area_; }
  int Count() const { return static_cast<int>(records_.size()); }
  std::span<const TMailHeader> Records() const { return records_; }
  const TMailHeader& Entry(int index) const { return records_[static_cast<size_t>(index)]; }
  const TDisplayList& List() const { return list_; }
  const TThreadTree& Threads() const { return threads_; }
  // The area indexes from top to bottom as the list shows them, or as the
  // thread tree does when `threads`.
  std::vector<int> DisplayOrder(bool threads) const;

  // Applies `op` with `mask` to every index of the area (indexes outside it
  // are skipped) and returns the top-level thread nodes whose sums changed.
  std::vector<int> ChangeFlags(std::span<const int> indexes, uint16_t mask, TFlagOp op);
  // Every index of the area.
  std::vector<int> AllIndexes() const;

private:
  TArea* area_ = nullptr;
  std::vector<TMailHeader> records_;
  TDisplayList list_;
  TThreadTree threads_;
};
