#pragma once
// The message list's commands that change areas, apart from any window:
// deleting messages (and choosing the message shown next) and catching areas
// up.
//
// Guarantees:
// - A delete can be taken back: it hands out what it removed, and restoring
//   stores those messages again, whatever maintenance did to the area's
//   files in between.
// - An area is changed only under its exclusive area lock, taken without
//   waiting: the user interface never blocks behind an import, and an area
//   that someone else holds is left exactly as it was.
// - The lock and the open count taken here are given back on every path,
//   exceptions included.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "msgbase/view/AreaView.h"

// A message a delete removed, read before it went: its stored form and its
// index entry, so that the delete can be taken back.
struct TRemovedMessage {
  TMailHeader Entry;
  std::unique_ptr<TMail> Mail;
};

struct TDeleteOutcome {
  int FollowUp = -1;  // the area index to show next, -1 for none
  // Every removed message that could be read (an unreadable one cannot come back).
  std::vector<TRemovedMessage> Removed;
};

// Deletes the messages `indexes` (area indexes, ascending) from the area the
// view shows and returns the message to show next: FollowUpIndex over the
// order the view shows (the thread tree's when `threads`) with `focused` the
// message shown. Nullopt, with nothing deleted, when the area is locked. The
// view is out of date afterwards; reload it.
std::optional<TDeleteOutcome> DeleteMessages(const TAreaView& view, std::span<const int> indexes, int focused,
                                             bool threads);

// Stores `removed` in `area` again, appended at its end in the given order,
// each with the flags, the date of arrival and the character set its entry
// had. Returns the new area indexes of those stored, fewer than `removed`
// when the files could not take them all (the user was told by the area);
// nullopt, with nothing changed, when the area is locked.
std::optional<std::vector<int>> RestoreMessages(TArea& area, std::span<const TRemovedMessage> removed);

enum class TCatchUpResult { Done, OpenFailed, Locked };

struct TCatchUpStep {
  TArea* Area = nullptr;
  TCatchUpResult Result = TCatchUpResult::Done;
  // For the view's own area: the top-level thread nodes whose sums changed.
  std::vector<int> Tops;
};

// Marks every message of each of `areas` read, one area after the other. The
// view's own area changes through the view, so that its snapshot and thread
// sums follow. `step` hears of each area once it is unlocked and closed again.
void CatchUp(std::span<TArea* const> areas, TAreaView& view, const std::function<void(const TCatchUpStep&)>& step);

// Marks every message of `area` read, as a script asks for it: the area lock
// is waited for up to `deadline` (Locked after that).
TCatchUpResult CatchUpForScripts(TArea& area, std::chrono::milliseconds deadline);
