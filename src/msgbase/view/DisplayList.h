#pragma once
// The message list of an area as shown: the area indexes that pass the
// display mask, in display order, and for every area index its row (or -1).
// Built as a whole from a snapshot of the index entries; sorting reads the
// entries only.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "msgbase/model/MailHeader.h"

// The sort keys of the message list, with the values the layout stores.
enum class TSortKey : int { Sender = 1, Receiver = 2, Subject = 3, DateWritten = 4, DateReceived = 5, Size = 6 };
// A stored value as a key; values outside 1 ... 6 give DateWritten.
TSortKey SortKeyFromInt(int value);

// Orders `indexes` by `key`: names and subject by their stored bytes with
// ASCII case ignored, date written in local time, size by body length; date
// received keeps the given (arrival) order. Equal keys keep area order, so
// the result is the same on every build. Descending reverses the whole list.
void SortIndexes(std::vector<int>& indexes, std::span<const TMailHeader> records, TSortKey key, bool descending);

class TDisplayList {
public:
  using TFilter = std::function<bool(const TMailHeader&)>;

  // Every index whose entry passes `shown` (all when it is empty), sorted.
  void Build(std::span<const TMailHeader> records, const TFilter& shown, TSortKey key, bool descending);

  int Count() const { return static_cast<int>(indexes_.size()); }
  int HiddenCount() const { return static_cast<int>(rowOf_.size()) - Count(); }
  int IndexAt(int row) const { return row >= 0 && row < Count() ? indexes_[row] : -1; }
  // Row of an area index; -1 when it is filtered out or outside the area.
  int RowOf(int index) const {
    return index >= 0 && index < static_cast<int>(rowOf_.size()) ? rowOf_[index] : -1;
  }
  const std::vector<int>& Indexes() const { return indexes_; }

  // Area indexes of the first, last, next and previous entries; -1 when
  // there is none. Next and previous of an index that is not listed are -1.
  int First() const { return IndexAt(0); }
  int Last() const { return IndexAt(Count() - 1); }
  int After(int index) const;
  int Before(int index) const;

private:
  std::vector<int> indexes_;
  std::vector<int> rowOf_;
};

// The next index of `order` (the rows as the user sees them) whose entry in
// `records` has all `flags`: after `current` to the end, then from the top
// up to `current`, so nothing shown is passed over; without `current` in
// `order`, from the top. -1 when no other entry has them.
int NextWithFlags(std::span<const int> order, std::span<const TMailHeader> records, int current, uint16_t flags);

// The row to show after the selected rows are deleted: the first unselected
// row after `focusedRow`, else the first unselected one before it, else -1.
int FollowUpRow(int rowCount, int focusedRow, const std::function<bool(int row)>& selected);

// The message to show after the messages `deleted` (area indexes, ascending)
// are removed from a list shown in `order` (area indexes, top to bottom)
// while `focused` was shown: the message of FollowUpRow, given as its area
// index after the removal; -1 when none stays.
int FollowUpIndex(std::span<const int> order, std::span<const int> deleted, int focused);
