#pragma once
// An owning configuration list whose positions others hold (an uplink's
// mailbox, an area's uplink). Every move or delete made through this type is
// reported after it happened, so that a holder of a position can follow it.
// Moves and deletes made through a TPubLst reference, and SortByName, are
// not reported; owners of such lists don't use them.
#include <functional>

#include "core/OwnedPubLst.h"

template <class T>
class TPositionedPubLst : public TOwnedPubLst<T> {
public:
  // Frees the item at i, then reports OnItemDeleted(i); out of range does nothing.
  void Delete(int i) {
    if (i < 0 || i >= this->Count()) return;
    TPubLst::Delete(i);
    if (OnItemDeleted) OnItemDeleted(i);
  }
  // Swap with the neighbour, then report OnItemMoved(i, neighbour); out of
  // range does nothing.
  void MoveUp(int i) {
    if (i > 0 && i < this->Count()) SwapNeighbours(i, i - 1);
  }
  void MoveDown(int i) {
    if (i >= 0 && i < this->Count() - 1) SwapNeighbours(i, i + 1);
  }

  // The items at `from` and `to` have swapped places.
  std::function<void(int from, int to)> OnItemMoved;
  // The item at `index` is gone; the ones after it moved down by one.
  std::function<void(int index)> OnItemDeleted;

private:
  void SwapNeighbours(int i, int j) {
    if (i < j)
      TPubLst::MoveDown(i);
    else
      TPubLst::MoveUp(i);
    if (OnItemMoved) OnItemMoved(i, j);
  }
};
