#pragma once
// The per-area message counters, kept exact by adding and removing the
// status word of every record that enters, leaves or changes.
#include <cstdint>

#include "msgbase/model/MailHeader.h"

struct TAreaCounters {
  int32_t UnreadCount = 0;
  int32_t ToUserCount = 0;
  int32_t UnreadToUserCount = 0;
  int32_t UnsentCount = 0;
  int32_t ImportedUnreadCount = 0;
  int32_t ImportedUnreadToUserCount = 0;

  // Counts a record with `status` once more (delta 1) or once less (delta -1).
  void Add(uint16_t status, int delta) {
    auto has = [status](uint16_t flags) { return (status & flags) == flags; };
    using namespace MailStatus;
    if (has(Unread)) UnreadCount += delta;
    if (has(ToUser)) ToUserCount += delta;
    if (has(Unread | ToUser)) UnreadToUserCount += delta;
    if (has(Unsent)) UnsentCount += delta;
    if (has(Imported | Unread)) ImportedUnreadCount += delta;
    if (has(Imported | Unread | ToUser)) ImportedUnreadToUserCount += delta;
  }
  void Change(uint16_t oldStatus, uint16_t newStatus) {
    Add(oldStatus, -1);
    Add(newStatus, 1);
  }
  friend bool operator==(const TAreaCounters&, const TAreaCounters&) = default;
};
