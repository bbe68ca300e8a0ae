#pragma once
// The order "next area with unread" goes through the areas: the order the
// folder tree shows them in, the user's own arrangement with the favourites
// the user put first, and the internal collections (bad mail, duplicates,
// reports) after every real area, wherever they stand in the tree.
#include <span>

class TArea;

// The first area after `current`, around the end, in that order, that has
// unread messages (`shown`: the areas in the folder tree's order). Separators
// and `current` itself never count. Null when there is none.
TArea* NextAreaWithUnread(std::span<TArea* const> shown, const TArea* current);
