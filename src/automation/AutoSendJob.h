#pragma once
// Auto-send jobs: messages (rules postings, reminders) written from a text
// file every n days, monthly on a day or yearly on a day and month, to one
// person or to every member of an address-book group.
//
// Stored form: under "Autosend" "Count", for n = 1 ... Count the value
// "Name" + n and the subkey "Job" + n with the values "Name", "Receiver",
// "RecAddr", "RecList", "Area", "MailText", "Subject", "Last", "SendMode",
// "RecMode", "SendDate", "SendDays", "DateDay", "DateMonth", "Active".
#include <cstdint>
#include <string>

#include "core/OwnedPubLst.h"
#include "msgbase/model/MsgTime.h"

class TWinRegistry;

namespace SendMode {
inline constexpr int EveryDays = 0;
inline constexpr int Monthly = 1;
inline constexpr int Yearly = 2;
}  // namespace SendMode

struct TAutoSendJob {
  std::u16string Name = u"Neuer Autoversandjob";
  std::u16string Receiver;
  std::string RecAddr;
  std::u16string RecList;
  std::string Area;
  std::string MailText;  // UTF-8 path of the text file
  std::u16string Subject;
  uint32_t Last = 0;  // local time of the last sending as Unix seconds; 0: never
  int32_t SendMode = SendMode::EveryDays;
  int32_t RecMode = 0;  // 0 one person, 1 the group RecList
  int32_t SendDate = 0;  // day of the month (monthly)
  int32_t SendDays = 0;  // days between sendings
  int32_t DateDay = 0, DateMonth = 0;  // yearly
  bool Active = false;
  friend bool operator==(const TAutoSendJob&, const TAutoSendJob&) = default;
};

// The calendar day the job is due next, seen on `today` (its time is
// ignored). A yearly day that the month lacks in a year (29 February) is
// that month's last day; a yearly job whose day is today is due today
// unless it was sent today.
TMsgDateTime NextSendDate(const TAutoSendJob& job, const TMsgDateTime& today);
bool IsDue(const TAutoSendJob& job, const TMsgDateTime& today);

class TAutoSendJobs : public TOwnedPubLst<TAutoSendJob> {
public:
  static constexpr const char* Key = "Autosend";
  void Load(const TWinRegistry& store);
  void Save(TWinRegistry& store) const;
  // Writes only job `i` (its values, not the list), e.g. its new "Last".
  void SaveJob(TWinRegistry& store, int i) const;
  void AddJob(const TAutoSendJob& job);
};
