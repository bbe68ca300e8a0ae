/*
 * Builds the deleting filters offered for a shown message, each limited to one area by an area
 * criterion, and strips a reply mark from a subject so a subject filter can use the bare text.
 */
#include "automation/FilterFromMessage.h"

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The length of the reply mark at the start of `subject`; 0 without one.
size_t ReplyMarkLength(std::u16string_view subject) {
  // Example: "Re^12: Hi" scans digits up to index 5, finds ':' there and returns 6; "Re^: x" has
  // no digits and "Re^12" has no colon, so both return 0.
  if (subject.size() < 3 || (subject[0] != u'R' && subject[0] != u'r') || (subject[1] != u'E' && subject[1] != u'e'))
    return 0;
  if (subject[2] == u':') return 3;
  if (subject[2] != u'^') return 0;
  size_t at = 3;
  while (at < subject.size() && IsDigit(subject[at])) ++at;
  return at > 3 && at < subject.size() && subject[at] == u':' ? at + 1 : 0;
}

// Gives the area criterion and the delete action; each caller adds the one criterion on the sender
// or the subject.
TFilter KillFilter(std::u16string name, std::u16string area) {
  TFilter filter;
  filter.Name = std::move(name);
  filter.ApplyArea = true;
  filter.Area = std::move(area);
  filter.DoKill = true;
  return filter;
}
}  // namespace

std::u16string WithoutReplyMark(std::u16string_view subject) {
  size_t at = ReplyMarkLength(subject);
  // Blanks are skipped only after a mark, so an unmarked subject keeps its leading blanks. Only
  // one mark goes: "Re: Re: x" becomes "Re: x".
  if (at > 0)
    while (at < subject.size() && subject[at] == u' ') ++at;
  return std::u16string(subject.substr(at));
}

TFilter SenderKillFilter(std::u16string name, std::u16string sender, std::u16string area) {
  TFilter filter = KillFilter(std::move(name), std::move(area));
  // The sender must equal the whole name, not just contain it.
  filter.ApplyOrig = filter.WholeOrig = true;
  filter.Orig = std::move(sender);
  return filter;
}

TFilter SubjectKillFilter(std::u16string name, std::u16string subject, std::u16string area) {
  TFilter filter = KillFilter(std::move(name), std::move(area));
  filter.ApplySubj = true;
  filter.Subj = std::move(subject);
  return filter;
}
