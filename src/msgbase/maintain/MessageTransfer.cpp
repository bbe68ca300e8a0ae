#include "msgbase/maintain/MessageTransfer.h"

#include <mutex>
#include <vector>

#include "msgbase/storage/AreaGuards.h"

TTransferOutcome TransferMessages(TArea& source, TArea& target, std::span<const int> indexes, bool move,
                                  std::stop_token stop, const std::function<void(int)>& progress) {
  TOpenArea open(source);
  if (!open) return {TTransferResult::SourceUnreadable, 0};
  TAreaLockGuard sourceLock(source, true, std::try_to_lock);
  if (!sourceLock.OwnsLock()) return {TTransferResult::SourceLocked, 0};
  TAreaLockGuard targetLock(target, true, std::try_to_lock);
  if (!targetLock.OwnsLock()) return {TTransferResult::TargetLocked, 0};

  bool stopped = false;
  std::vector<int> taken;
  for (int index : indexes) {
    if (stop.stop_requested()) {
      stopped = true;
      break;
    }
    if (index >= 0 && index < source.Count()) {
      std::unique_ptr<TMail> mail = source.ReadMessage(index);
      if (mail->Header.BodyPos != -1) {
        mail->Header.Status &= static_cast<uint16_t>(~(MailStatus::Deleted | MailStatus::Imported));
        target.AddMessage(std::move(mail));
        taken.push_back(index);
      }
    }
    progress(static_cast<int>(taken.size()));
  }
  if (!target.Flush(false)) {
    target.DiscardQueue();
    return {TTransferResult::StoreFailed, 0};
  }
  if (move && !taken.empty()) {
    for (int index : taken) source.MarkDeleted(index);
    source.Purge();
  }
  return {stopped ? TTransferResult::Stopped : TTransferResult::Done, static_cast<int>(taken.size())};
}
