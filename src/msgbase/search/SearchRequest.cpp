/*
 * Tests search requests against mail headers and message texts. MatchesEntry looks at the index
 * record alone, and MatchesMessage adds the body text but first requires IsActive. Text criteria
 * go through MatchText and MatchesText, which decode and case fold as needed and then either split
 * the pattern into words or compare the whole field. Every stored time becomes a local day number
 * through StoredDay and DayNumber before it is compared with today's. ApplyScheme and
 * MatchingScheme map a request to and from the SearchSchemes table.
 */
#include "msgbase/search/SearchRequest.h"

#include "msgbase/model/Mail.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"

namespace {
// NUL (0) is not a break, so it stays inside a word.
bool IsWordBreak(char16_t c) { return c >= 1 && c <= 32; }

// Every word of `pattern` occurs in `field`; quoted words keep their blanks.
bool AllWordsOccur(std::u16string_view pattern, std::u16string_view field) {
  // Example: the pattern `abc "d e"` gives the words "abc" and "d e", and both must occur
  // somewhere in the field. An empty or all-blank pattern tests no word and returns true.
  size_t at = 0;
  while (at < pattern.size()) {
    if (IsWordBreak(pattern[at])) {
      ++at;
      continue;
    }
    size_t end;
    std::u16string_view word;
    if (pattern[at] == u'"' || pattern[at] == u'\'') {
      // Without a closing quote the word runs to the end of the pattern; the step past the quote
      // then puts `at` beyond the size, which ends the loop.
      end = pattern.find(pattern[at], at + 1);
      if (end == std::u16string_view::npos) end = pattern.size();
      word = pattern.substr(at + 1, end - at - 1);
      ++end;
    } else {
      end = at;
      while (end < pattern.size() && !IsWordBreak(pattern[end])) ++end;
      word = pattern.substr(at, end - at);
    }
    // Each word is searched independently, so the words may occur in any order and may overlap.
    if (field.find(word) == std::u16string_view::npos) return false;
    at = end;
  }
  return true;
}

// Both sides as the criterion compares them (folded unless it keeps case).
bool Compare(const TSearchString& criterion, std::u16string_view pattern, std::u16string_view text) {
  return criterion.SubstringMatch ? AllWordsOccur(pattern, text) : pattern == text;
}


bool MatchesFlags(const TSearchRequest& r, uint16_t status) {
  // Only the masked bits are compared. Example: with FlagMask 0x0014 and FlagValues 0x0014, a
  // status of 0x0015 gives 0x0014 on both sides and passes, and value bits outside the mask are
  // ignored.
  return (status & r.FlagMask) == (r.FlagValues & r.FlagMask);
}

// Flags, names and subject as the header holds them, and both dates.
bool MatchesHeader(const TSearchRequest& r, const TMailHeader& h, int64_t today) {
  if (!MatchesFlags(r, h.Status)) return false;
  // Names and subject are decoded from the header's own charset on each call before the text test.
  if (r.ApplySender && !MatchText(r.Origin, DecodeCharset(h.FromName.View(), h.Charset))) return false;
  if (r.ApplyReceiver && !MatchText(r.Destination, DecodeCharset(h.ToName.View(), h.Charset))) return false;
  if (r.ApplySubject && !MatchText(r.Subject, DecodeCharset(h.Subject.View(), h.Charset))) return false;
  // A criterion without a date test spares the calendar arithmetic: a
  // search tests every record of an area.
  const auto dateMatches = [today](const TDateSearch& c, uint32_t seconds, bool utc) {
    // A mode of Any short-circuits, so StoredDay is never called for an untested date.
    return c.Mode == DateMode::Any || MatchDate(c, StoredDay(seconds, utc), today);
  };
  return dateMatches(r.CreationDate, h.DateWritten, h.Has(MailStatus::WrittenUtc)) &&
         dateMatches(r.TossDate, h.DateArrived, h.Has(MailStatus::ArrivedUtc));
}
}  // namespace

int64_t DayNumber(const TMsgDateTime& t) {
  // Days from civil (proleptic Gregorian calendar).
  const int64_t y = t.Year - (t.Month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (t.Month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + t.Day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t StoredDay(uint32_t seconds, bool utc) {
  const TMsgDateTime t = UnixToDateTime(seconds);
  return DayNumber(utc ? UtcToLocal(t) : t);
}

int64_t TodayLocal() { return DayNumber(NowLocal()); }

bool MatchText(const TSearchString& criterion, std::u16string_view field) {
  // With case kept, both sides are compared exactly as given, and no folding buffer is used.
  if (criterion.CaseSensitive) return Compare(criterion, criterion.Text, field);
  // Folding buffers kept per thread: a search folds every message text.
  thread_local std::u16string pattern, text;
  FoldTextInto(criterion.Text, pattern);
  FoldTextInto(field, text);
  return Compare(criterion, pattern, text);
}

bool MatchesText(const TSearchString& criterion, std::string_view text, uint8_t charset) {
  // The case-sensitive path decodes into a new string and goes through MatchText.
  if (criterion.CaseSensitive) return MatchText(criterion, DecodeCharset(text, charset));
  // The text is decoded and folded in one pass.
  thread_local std::u16string pattern, folded;
  FoldTextInto(criterion.Text, pattern);
  DecodeFoldedInto(text, charset, folded);
  return Compare(criterion, pattern, folded);
}

bool MatchDate(const TDateSearch& criterion, int64_t day, int64_t today) {
  switch (criterion.Mode) {
    case DateMode::Recent:
      // Example: with Limit 7 and today 20000, days from 19994 on pass, which is today and the six
      // days before. There is no upper bound, so later days pass too.
      return day >= today - criterion.Limit + 1;
    case DateMode::Between:
      // Start and End are turned into days as local seconds (utc false), and each bound is
      // inclusive.
      return (criterion.Start == 0 || day >= StoredDay(criterion.Start, false)) &&
             (criterion.End == 0 || day <= StoredDay(criterion.End, false));
    default:
      // Any and any unknown mode value accept every day.
      return true;
  }
}

bool TSearchRequest::IsActive() const {
  return ApplyReceiver || ApplySender || ApplySubject || ApplyText || FlagMask != 0 ||
         CreationDate.Mode != DateMode::Any || TossDate.Mode != DateMode::Any;
}

bool TSearchRequest::MatchesEntry(const TMailHeader& record, int64_t today) const {
  return MatchesHeader(*this, record, today);
}

bool TSearchRequest::MatchesMessage(const TMail& mail, int64_t today) const {
  // Unlike MatchesEntry, this test rejects every message when the request tests nothing.
  if (!IsActive() || !MatchesHeader(*this, mail.Header, today)) return false;
  return !ApplyText || MatchesText(Text, mail.Text(), mail.Header.Charset);
}

TSearchRequest DisplayMaskRequest() {
  TSearchRequest request;
  // Only the text row is hidden; every criterion keeps its default, so the mask tests nothing.
  request.ShowText = false;
  return request;
}

TSearchRequest MaintenanceMaskRequest() {
  TSearchRequest request;
  request.ShowSender = request.ShowReceiver = request.ShowSubject = request.ShowText = false;
  // FlagValues stays 0, so a message passes only with all five of these bits clear.
  request.FlagMask = MailStatus::Hold | MailStatus::Unread | MailStatus::ToUser | MailStatus::Unsent | MailStatus::Sent;
  return request;
}

void ApplyScheme(TSearchRequest& request, size_t index) {
  // `at` throws std::out_of_range for an index of SearchSchemeCount or more.
  const TSearchScheme& scheme = SearchSchemes.at(index);
  request.ApplyReceiver = request.ApplySender = request.ApplySubject = request.ApplyText = false;
  request.FlagMask = scheme.Mask;
  request.FlagValues = scheme.Values;
  request.CreationDate.Mode = DateMode::Any;
  // With a day count of 0, TossDate.Limit, the text strings and the Between bounds keep their
  // earlier values and are simply left unused.
  request.TossDate.Mode = scheme.Days != 0 ? DateMode::Recent : DateMode::Any;
  if (scheme.Days != 0) request.TossDate.Limit = scheme.Days;
}

int MatchingScheme(const TSearchRequest& r) {
  // Any text switch, a written-date test or a Between arrival range cannot come from a scheme.
  if (r.ApplyReceiver || r.ApplySender || r.ApplySubject || r.ApplyText) return -1;
  if (r.CreationDate.Mode != DateMode::Any || r.TossDate.Mode == DateMode::Between) return -1;
  // The search runs from the end, so when several schemes equal the request, the one with the
  // highest index wins.
  for (int i = static_cast<int>(SearchSchemeCount) - 1; i >= 0; --i) {
    const TSearchScheme& s = SearchSchemes[static_cast<size_t>(i)];
    if (r.FlagMask != s.Mask || (r.FlagValues & r.FlagMask) != s.Values) continue;
    const bool dates = s.Days == 0 ? r.TossDate.Mode == DateMode::Any
                                   : r.TossDate.Mode == DateMode::Recent && r.TossDate.Limit == s.Days;
    if (dates) return i;
  }
  return -1;
}
