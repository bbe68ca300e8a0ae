/*
 * Decides whether one mail filter's criteria all hold for a message bound for a given area, and
 * computes flag words changed by set and reset masks. Each enabled criterion is checked in turn
 * and the first mismatch rejects the message. Names, subject and text are first decoded with the
 * character set the message's kludges give.
 */
#include "automation/Filter.h"

#include "msgbase/model/Mail.h"
#include "msgbase/search/SearchRequest.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {

// Both sides are trimmed and uppercased. An empty pattern never matches, so an enabled criterion
// with blank text rejects every message. For example, pattern " al " finds "Alice" as a substring,
// but fails when whole is set.
bool NameMatches(std::u16string_view pattern, std::u16string_view field, bool whole) {
  const std::u16string wanted = UpperText(TrimText(pattern));
  if (wanted.empty()) return false;
  const std::u16string text = UpperText(TrimText(field));
  return whole ? text == wanted : text.find(wanted) != std::u16string::npos;
}

}  // namespace

bool FilterMatches(const TFilter& filter, const TMail& mail, const TFilterTarget& target) {
  // A filter with no enabled criterion matches nothing rather than everything.
  if (!filter.HasCriterion()) return false;
  if (filter.ApplyType && target.Type != filter.Type) return false;
  const uint8_t charset = mail.CharsetFromKludges();
  const TMailHeader& h = mail.Header;
  if (filter.ApplyOrig && !NameMatches(filter.Orig, DecodeCharset(h.FromName.View(), charset), filter.WholeOrig))
    return false;
  // Receiver and subject always match as substrings; only the sender honours WholeOrig.
  if (filter.ApplyDest && !NameMatches(filter.Dest, DecodeCharset(h.ToName.View(), charset), false)) return false;
  if (filter.ApplySubj && !NameMatches(filter.Subj, DecodeCharset(h.Subject.View(), charset), false)) return false;
  // The area must match exactly after uppercasing, with no substring search; only the filter's
  // side is trimmed.
  if (filter.ApplyArea && UpperText(TAreaList::ListName(target.Name)) != UpperText(TrimText(filter.Area))) return false;
  if (filter.ApplyText) {
    TSearchString words;
    words.Text = filter.Text;
    if (!MatchText(words, DecodeCharset(mail.Text(), charset))) return false;
  }
  return true;
}

// Reset is applied after set, so a bit in both masks ends cleared. Example: flags 0x0001, set
// 0x0006, reset 0x0002 gives 0x0007 & ~0x0002 = 0x0005.
uint16_t ChangedFlags(uint16_t flags, uint16_t set, uint16_t reset) {
  return static_cast<uint16_t>((flags | set) & ~reset);
}
