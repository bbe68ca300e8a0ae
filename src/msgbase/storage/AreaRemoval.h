#pragma once
// Deleting an area for good: its files and its entry in the area list.
//
// An area in use is never touched: one that is open (a window shows it, a
// search reads it) or whose lock anybody holds is refused. The in-use check
// comes first, and the files are then deleted under the area's exclusive
// lock, taken without waiting after that check, so nobody can open or lock
// the area between the check and the delete. The list entry (which frees
// the area, lock included) goes after the lock is given back.
//
// Callers run on the user-interface thread and refuse while an import runs
// (see TAreaList: the import reads the list without a lock).
class TArea;
class TAreaList;

enum class TAreaRemoval { Deleted, NotFound, InUse };

// Deletes `area`; NotFound when it is not in `areas`.
TAreaRemoval RemoveArea(TAreaList& areas, TArea& area);
