#include "msgbase/view/MessageListCommands.h"

#include <mutex>

#include "msgbase/storage/AreaGuards.h"

std::optional<TDeleteOutcome> DeleteMessages(const TAreaView& view, std::span<const int> indexes, int focused,
                                             bool threads) {
  TArea& area = *view.Area();
  TAreaLockGuard lock(area, true, std::try_to_lock);
  if (!lock.OwnsLock()) return std::nullopt;
  TDeleteOutcome outcome;
  outcome.FollowUp = FollowUpIndex(view.DisplayOrder(threads), indexes, focused);
  std::vector<std::unique_ptr<TMail>> mails = area.ReadMessages(indexes);
  for (size_t i = 0; i < indexes.size(); ++i)
    if (mails[i]->Header.BodyPos != -1) outcome.Removed.push_back({area.GetEntry(indexes[i]), std::move(mails[i])});
  for (int index : indexes) area.MarkDeleted(index);
  area.Purge();
  return outcome;
}

namespace {
// A restored message is neither deleted nor part of the last import.
constexpr uint16_t FlagsRestored = static_cast<uint16_t>(~(MailStatus::Deleted | MailStatus::Imported));
}  // namespace

std::optional<std::vector<int>> RestoreMessages(TArea& area, std::span<const TRemovedMessage> removed) {
  TAreaLockGuard lock(area, true, std::try_to_lock);
  if (!lock.OwnsLock()) return std::nullopt;
  const int first = area.Count();
  for (const TRemovedMessage& message : removed) {
    std::unique_ptr<TMail> mail = message.Mail->Clone();
    mail->Header.Status = message.Entry.Status & FlagsRestored;
    area.AddMessage(std::move(mail));
  }
  const bool stored = area.Flush(false);
  if (!stored) area.DiscardQueue();
  std::vector<int> restored;
  for (int index = first; index < area.Count(); ++index) restored.push_back(index);
  // All stored: they stand in queue order, and their entries get back what
  // storing a message anew sets afresh. After a failure a message may be
  // missing among them; they keep the fresh entries.
  if (stored)
    for (size_t i = 0; i < restored.size(); ++i) {
      TMailHeader entry = area.GetEntry(restored[i]);
      entry.Charset = removed[i].Entry.Charset;
      entry.DateArrived = removed[i].Entry.DateArrived;
      entry.Status = removed[i].Entry.Status & FlagsRestored;
      area.SetEntry(restored[i], entry);
    }
  return restored;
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
