#pragma once
// A search request: criteria on status flags, on the sender, receiver,
// subject and text of a message, and on the dates written and arrived. Every
// area owns two (the display mask that filters its list and the maintenance
// mask that says what maintenance may delete); the message search builds one.
//
// Dates are compared by calendar day in local time: a date stored in UTC is
// moved to local time first. A day criterion's missing bound (0) leaves that
// side open.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/model/MailHeader.h"
#include "msgbase/model/MsgTime.h"

class TMail;

struct TSearchString {
  bool CaseSensitive = false;
  std::u16string Text;
  // Every word of the pattern must occur in the field; off: the whole field
  // must equal the pattern.
  bool SubstringMatch = true;
  friend bool operator==(const TSearchString&, const TSearchString&) = default;
};

namespace DateMode {
inline constexpr uint8_t Any = 0;
inline constexpr uint8_t Recent = 1;   // today and the Limit - 1 days before it
inline constexpr uint8_t Between = 2;  // from the day of Start to the day of End
}  // namespace DateMode

struct TDateSearch {
  uint8_t Mode = DateMode::Any;
  int32_t Limit = 0;
  // Unix seconds of a local calendar date (DateTimeToUnix of the date as
  // entered); 0: no bound on that side.
  uint32_t Start = 0;
  uint32_t End = 0;
  friend bool operator==(const TDateSearch&, const TDateSearch&) = default;
};

// Days since 1970-01-01 of the calendar date of `t`, by the real calendar.
int64_t DayNumber(const TMsgDateTime& t);
// The local calendar day of a stored date; `utc` tells whether the seconds
// are UTC (they are moved to local time) or already local.
int64_t StoredDay(uint32_t seconds, bool utc);
int64_t TodayLocal();

// The text criterion: see TSearchString. Without case sensitivity both sides
// are compared case folded (FoldText), so "Ü" finds "ü". A pattern is cut into words at characters 1-32;
// a word that begins with a double or single quote runs to the same quote (or
// the end), blanks included. An empty pattern matches every text.
bool MatchText(const TSearchString& criterion, std::u16string_view field);
// The text criterion on a message text as stored, decoded from `charset`.
bool MatchesText(const TSearchString& criterion, std::string_view text, uint8_t charset);
bool MatchDate(const TDateSearch& criterion, int64_t day, int64_t today);

struct TSearchRequest {
  // The rows the editing window offers.
  bool ShowFlags = true, ShowSender = true, ShowReceiver = true, ShowSubject = true, ShowText = true;
  bool ApplyReceiver = false, ApplySender = false, ApplySubject = false, ApplyText = false;
  uint32_t FlagMask = 0;    // status bits that are tested
  uint32_t FlagValues = 0;  // their required values
  TSearchString Origin, Destination, Subject, Text;
  TDateSearch CreationDate, TossDate;

  // Any apply switch on, a flag tested or a date criterion in use.
  bool IsActive() const;
  // The test on an index record alone (never reads a body): flags, names,
  // subject and both dates. `today` is the local day number.
  bool MatchesEntry(const TMailHeader& record, int64_t today) const;
  bool MatchesEntry(const TMailHeader& record) const { return MatchesEntry(record, TodayLocal()); }
  // The full test: as MatchesEntry and, with ApplyText, the message text. A
  // request that tests nothing matches no message.
  bool MatchesMessage(const TMail& mail, int64_t today) const;
  bool MatchesMessage(const TMail& mail) const { return MatchesMessage(mail, TodayLocal()); }

  friend bool operator==(const TSearchRequest&, const TSearchRequest&) = default;
};

// The area's display mask: the editing window hides the text row.
TSearchRequest DisplayMaskRequest();
// The area's maintenance mask: only the flag row, and by default only
// messages without Hold, Unread, ToUser, Unsent and Sent may go.
TSearchRequest MaintenanceMaskRequest();

// The fixed choices of the editing window's scheme box.
struct TSearchScheme {
  const char* Key;
  const char16_t* Text;
  uint32_t Mask;
  uint32_t Values;
  int32_t Days;  // 0: any arrival date, else the last that many days
};
inline constexpr size_t SearchSchemeCount = 14;
inline constexpr std::array<TSearchScheme, SearchSchemeCount> SearchSchemes = {{
    {"Scheme_All", u"Alle Mails", 0, 0, 0},
    {"Scheme_Unread", u"Ungelesene Mails", 0x0004, 0x0004, 0},
    {"Scheme_UnreadToSysop", u"Ungelesene Mails an Sysop", 0x0014, 0x0014, 0},
    {"Scheme_Read", u"Gelesene Mails", 0x0004, 0, 0},
    {"Scheme_ToSysop", u"Mails an Sysop", 0x0010, 0x0010, 0},
    {"Scheme_Sent", u"Verschickte Mails", 0x0080, 0x0080, 0},
    {"Scheme_Unsent", u"Unverschickte Mails", 0x0040, 0x0040, 0},
    {"Scheme_Imported", u"Importierte Mails", 0x2000, 0x2000, 0},
    {"Scheme_ImptertedUnread", u"Importierte ungelesene Mails", 0x2004, 0x2004, 0},
    {"Scheme_LastWeek", u"Mails aus der letzten Woche", 0, 0, 7},
    {"Scheme_Last2Weeks", u"Mails aus den letzten 2 Wochen", 0, 0, 14},
    {"Scheme_Last3Weeks", u"Mails aus den letzten 3 Wochen", 0, 0, 21},
    {"Scheme_Last4Weeks", u"Mails aus den letzten 4 Wochen", 0, 0, 28},
    {"Scheme_LastYear", u"Mails aus dem letzten Jahr", 0, 0, 365},
}};

// Makes `request` what scheme `index` says: no apply switch, its flags, any
// written date, the arrival date by its day count.
void ApplyScheme(TSearchRequest& request, size_t index);
// The highest scheme the request equals, or -1.
int MatchingScheme(const TSearchRequest& request);
