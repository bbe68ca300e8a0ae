#pragma once
// What identifies a message in its area across deletes, purges and
// compaction, where its index moves: the key of its MSGID, its arrival date
// and its date written (for mail without a MSGID, whose key is 0).
#include <cstdint>

#include "msgbase/model/MailHeader.h"

class TArea;

struct TMessageKey {
  uint32_t MsgIdKey = 0;
  uint32_t DateArrived = 0;
  uint32_t DateWritten = 0;
  friend bool operator==(const TMessageKey&, const TMessageKey&) = default;
};

TMessageKey KeyOf(const TMailHeader& record);

// The index of the message with `key` in the open area, trying `hint` (where
// it was last seen) first; -1 when the area holds no such message any more.
int FindMessage(const TArea& area, const TMessageKey& key, int hint);
