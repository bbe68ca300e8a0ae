#pragma once
// Sorting the area list by name. The first three entries (the fixed areas
// NETMAIL, DUPES and BAD of a loaded list) keep their places; every other
// area is sorted by its list name, ascending, by ordinal comparison of the
// wide names (so case counts: "Z" before "a"). A separator never moves and
// no area moves across one, so each stretch between separators is sorted by
// itself; areas of equal names keep their order. A list of fewer than five
// entries is left as it is.
class TAreaList;

void SortAreaList(TAreaList& areas);
