#pragma once
// What lists show of an index entry: its names and subject as text, and its
// dates in local time. Everything comes from the 256-byte entry alone, never
// from the stored message, so a list over a large area reads no bodies.
#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/model/MailHeader.h"

// `bytes` (one of the entry's text fields) decoded with the entry's
// character set when HeaderSet is on, else read as Latin-1.
std::u16string HeaderText(const TMailHeader& entry, std::string_view bytes);
inline std::u16string FromText(const TMailHeader& e) { return HeaderText(e, e.FromName.View()); }
inline std::u16string ToText(const TMailHeader& e) { return HeaderText(e, e.ToName.View()); }
inline std::u16string SubjectText(const TMailHeader& e) { return HeaderText(e, e.Subject.View()); }

// A stored date as seconds of local wall time (seconds since 1970 as if
// local time were UTC): converted from UTC when `utc`, else taken as it is.
// 0 stays 0 ("no date"). Thread-safe; repeated hours are answered from a
// cache, so converting a whole area stays cheap.
uint32_t LocalSeconds(uint32_t stored, bool utc);
inline uint32_t LocalWritten(const TMailHeader& e) {
  return LocalSeconds(e.DateWritten, e.Has(MailStatus::WrittenUtc));
}
inline uint32_t LocalArrived(const TMailHeader& e) {
  return LocalSeconds(e.DateArrived, e.Has(MailStatus::ArrivedUtc));
}
