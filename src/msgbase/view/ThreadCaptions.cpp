#include "msgbase/view/ThreadCaptions.h"

#include <ctime>

#include "core/DateFormat.h"
#include "msgbase/text/TextCase.h"
#include "msgbase/view/HeaderText.h"
#include "msgbase/view/SubjectStrip.h"

void TThreadAggregate::Add(const TMailHeader& entry) {
  ++Count;
  if (entry.Has(MailStatus::Unread)) ++Unread;
  if (entry.Has(MailStatus::Unread | MailStatus::ToUser)) ++UnreadToUser;
  StatusOr |= entry.Status;
  uint32_t written = LocalWritten(entry);
  if (written == 0) return;
  if (Earliest == 0 || written < Earliest) Earliest = written;
  if (written > Latest) Latest = written;
}

std::u16string ShortDateText(uint32_t localSeconds) {
  time_t t = static_cast<time_t>(localSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string text = FormatShortDate(tm);
  return std::u16string(text.begin(), text.end());
}

namespace {
std::u16string Stripped(const TMailHeader& entry) {
  std::u16string subject = SubjectText(entry);
  return StripSubject<char16_t>(subject).Rest;
}

std::u16string Number(int n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

std::u16string MessageCaption(std::span<const TMailHeader> records, int index, int answer, std::u16string_view toWord) {
  const TMailHeader& entry = records[index];
  const TMailHeader* answered = answer >= 0 ? &records[answer] : nullptr;
  std::u16string caption = FromText(entry);
  std::u16string to = ToText(entry);
  if (!answered || UpperText(TrimText(to)) != UpperText(TrimText(FromText(*answered)))) {
    caption += u' ';
    caption += toWord;
    caption += u' ';
    caption += to;
  }
  if (answered && Stripped(entry) != Stripped(*answered)) caption += u": " + SubjectText(entry);
  if (uint32_t written = LocalWritten(entry)) caption += u"      " + ShortDateText(written);
  return caption;
}

std::u16string TopicCaption(std::u16string_view caption, const TThreadAggregate& aggregate,
                            std::u16string_view unreadWord) {
  std::u16string text(caption);
  if (aggregate.Latest != 0) {
    text += u"      [" + ShortDateText(aggregate.Earliest);
    if (aggregate.Earliest / 86400 != aggregate.Latest / 86400) text += u"-" + ShortDateText(aggregate.Latest);
    text += u"]";
  }
  if (aggregate.Unread > 0) {
    text += u" - " + Number(aggregate.Unread);
    text += aggregate.UnreadToUser > 0 ? u"(" + Number(aggregate.UnreadToUser) + u") " : u" ";
    text += unreadWord;
  }
  return text;
}
