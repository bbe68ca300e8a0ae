#pragma once
// Copying or moving messages from one area into another.
//
// Guarantees:
// - Both areas are changed only under their exclusive area locks, taken
//   without waiting: an area someone else holds is reported and nothing of
//   either area changes.
// - Moving removes a message from the source only after the target's
//   append succeeded: a failed append leaves the source as it was.
// - A stop keeps what was done: the messages taken so far are stored (and,
//   when moving, removed from the source); the rest stay where they were.
// - A message that cannot be read is neither copied nor removed.
// - The locks and the open count are given back on every path.
#include <functional>
#include <span>
#include <stop_token>

class TArea;

enum class TTransferResult { Done, Stopped, SourceUnreadable, SourceLocked, TargetLocked, StoreFailed };

struct TTransferOutcome {
  TTransferResult Result = TTransferResult::Done;
  int Transferred = 0;  // messages stored in the target
};

// `indexes` are source indexes, taken in the given order. `progress` hears
// the number of messages taken so far after each one; a stop requested then
// takes no further message.
TTransferOutcome TransferMessages(TArea& source, TArea& target, std::span<const int> indexes, bool move,
                                  std::stop_token stop, const std::function<void(int)>& progress);
