#include "msgbase/view/MessageListCommands.h"

#include <mutex>

#include "msgbase/storage/AreaGuards.h"

std::optional<int> DeleteMessages(const TAreaView& view, std::span<const int> indexes, int focused, bool threads) {
  TArea& area = *view.Area();
  TAreaLockGuard lock(area, true, std::try_to_lock);
  if (!lock.OwnsLock()) return std::nullopt;
  int follow = FollowUpIndex(view.DisplayOrder(threads), indexes, focused);
  for (int index : indexes) area.MarkDeleted(index);
  area.Purge();
  return follow;
}

namespace {
void MarkAllRead(TArea& area) {
  for (int i = 0; i < area.Count(); ++i) area.ChangeFlags(i, MailStatus::Unread, TFlagOp::Clear);
}

TCatchUpStep CatchUpArea(TArea& area, TAreaView& view) {
  TOpenArea open(area);
  if (!open) return {&area, TCatchUpResult::OpenFailed, {}};
  TAreaLockGuard lock(area, true, std::try_to_lock);
  if (!lock.OwnsLock()) return {&area, TCatchUpResult::Locked, {}};
  if (&area == view.Area())
    return {&area, TCatchUpResult::Done, view.ChangeFlags(view.AllIndexes(), MailStatus::Unread, TFlagOp::Clear)};
  MarkAllRead(area);
  return {&area, TCatchUpResult::Done, {}};
}
}  // namespace

TCatchUpResult CatchUpForScripts(TArea& area, std::chrono::milliseconds deadline) {
  TOpenArea open(area);
  if (!open) return TCatchUpResult::OpenFailed;
  TAreaLockGuard lock(area, true, deadline);
  if (!lock.OwnsLock()) return TCatchUpResult::Locked;
  MarkAllRead(area);
  return TCatchUpResult::Done;
}

void CatchUp(std::span<TArea* const> areas, TAreaView& view, const std::function<void(const TCatchUpStep&)>& step) {
  for (TArea* area : areas) step(CatchUpArea(*area, view));
}
