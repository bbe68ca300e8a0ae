#pragma once
// The texts of the thread view's nodes, built from index entries alone.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "msgbase/model/MailHeader.h"

// What a topic node sums up over all messages below it. Dates are local
// wall-time seconds (HeaderText.h); messages without a date written do not
// count for Earliest and Latest, which stay 0 when no message has one.
struct TThreadAggregate {
  int Count = 0;
  int Unread = 0;
  int UnreadToUser = 0;
  uint16_t StatusOr = 0;
  uint32_t Earliest = 0;
  uint32_t Latest = 0;

  void Add(const TMailHeader& entry);
};

// "dd.mm.yy" of local wall-time seconds.
std::u16string ShortDateText(uint32_t localSeconds);

// Caption of the message node of `index`, whose message answers `answer`
// (-1 for a root): the sender; " <toWord> <receiver>" for a root or when
// the receiver differs from the answered message's sender (trimmed, case
// ignored); ": <subject>" for a reply whose stripped subject differs from
// the answered one's; six blanks and the short date when it has a date.
std::u16string MessageCaption(std::span<const TMailHeader> records, int index, int answer, std::u16string_view toWord);

// A topic as displayed: its caption, six blanks, "[first-last]" (one date
// when both fall on the same day, nothing without dates), then
// " - <unread>(<to user>) <unreadWord>" while messages are unread.
std::u16string TopicCaption(std::u16string_view caption, const TThreadAggregate& aggregate,
                            std::u16string_view unreadWord);
