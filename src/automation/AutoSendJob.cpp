/*
 * Works out when each auto-send job is next due, and loads and saves the job list. Dates are whole
 * days: Date brings the month and day into range, and AddDays steps through DayNumber and Unix
 * seconds. NextSendDate works from the job's Last send time, where 0 means never sent, and IsDue
 * compares that date with today.
 */
#include "automation/AutoSendJob.h"

#include <algorithm>

#include "automation/StoredText.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"
#include "msgbase/search/SearchRequest.h"

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months are numbered from 1; a year divisible by 100 but not by 400 is not a leap year.
  return month == 2 && IsLeap(year) ? 29 : Days[month - 1];
}

TMsgDateTime Date(int year, int month, int day) {
  month = month < 1 || month > 12 ? 1 : month;
  // A day past the end of the month becomes the month's last day, so a SendDate of 31 in April
  // gives the 30th; a month outside 1..12 becomes January.
  return {year, month, std::clamp(day, 1, DaysIn(year, month)), 0, 0, 0};
}

TMsgDateTime AddDays(const TMsgDateTime& date, int days) {
  // The shifted day number is turned back into a calendar date at midnight.
  const TMsgDateTime t = UnixToDateTime(static_cast<uint32_t>((DayNumber(date) + days) * 86400));
  return Date(t.Year, t.Month, t.Day);
}

TMsgDateTime NextMonth(int year, int month, int day) {
  return month == 12 ? Date(year + 1, 1, day) : Date(year, month + 1, day);
}

bool Before(const TMsgDateTime& a, const TMsgDateTime& b) { return DayNumber(a) < DayNumber(b); }

std::string JobKey(int n) { return std::string(TAutoSendJobs::Key) + "\\Job" + std::to_string(n); }

}  // namespace

TMsgDateTime NextSendDate(const TAutoSendJob& job, const TMsgDateTime& now) {
  const TMsgDateTime today = Date(now.Year, now.Month, now.Day);
  const bool sent = job.Last != 0;
  const TMsgDateTime last = UnixToDateTime(job.Last);
  switch (job.SendMode) {
    case SendMode::EveryDays:
      // The job is due every SendDays days (at least 1) after the calendar day of its last send; a
      // job never sent is due today.
      return sent ? AddDays(Date(last.Year, last.Month, last.Day), std::max(job.SendDays, 1)) : today;
    case SendMode::Monthly: {
      // For a job never sent: this month's SendDate if that day is today or still ahead, otherwise
      // the SendDate of next month.
      if (!sent)
        return today.Day <= job.SendDate ? Date(today.Year, today.Month, job.SendDate)
                                         : NextMonth(today.Year, today.Month, job.SendDate);
      const TMsgDateTime inLastMonth = Date(last.Year, last.Month, job.SendDate);
      // For a job already sent: the SendDate in the month of the last send while today is before
      // it, otherwise the SendDate of the month after. For example, with a SendDate of 15, a last
      // send on the 20th gives the 15th of the following month.
      return Before(today, inLastMonth) ? inLastMonth : NextMonth(last.Year, last.Month, job.SendDate);
    }
    case SendMode::Yearly: {
      // The search starts the day after the last send, so a job sent on its date is not due again
      // in the same year.
      const TMsgDateTime from = sent ? AddDays(Date(last.Year, last.Month, last.Day), 1) : today;
      const TMsgDateTime date = Date(from.Year, job.DateMonth, job.DateDay);
      // A date that has already passed in that year moves to the next year.
      return Before(date, from) ? Date(from.Year + 1, job.DateMonth, job.DateDay) : date;
    }
    default:
      return today;
  }
}

bool IsDue(const TAutoSendJob& job, const TMsgDateTime& today) {
  // A job is due from its next send date onward, so a missed date stays due until the job is sent.
  return !Before(Date(today.Year, today.Month, today.Day), NextSendDate(job, today));
}

void TAutoSendJobs::Load(const TWinRegistry& store) {
  BeginUpdate();
  Clear();
  const int32_t count = store.ReadCount(Key, "Job");
  for (int32_t n = 1; n <= count; ++n) {
    const std::string key = JobKey(n);
    TAutoSendJob job;
    // The job's name is read from the list key as Name<n>, not from the job's own subkey.
    job.Name = ReadStoredText(store, Key, "Name" + std::to_string(n), u"?");
    job.Receiver = ReadStoredText(store, key, "Receiver", job.Receiver);
    job.RecAddr = store.ReadString(key, "RecAddr", job.RecAddr);
    job.RecList = ReadStoredText(store, key, "RecList", job.RecList);
    job.Area = store.ReadString(key, "Area", job.Area);
    job.MailText = Utf16ToUtf8(ReadStoredText(store, key, "MailText", u""));
    job.Subject = ReadStoredText(store, key, "Subject", job.Subject);
    job.Last = static_cast<uint32_t>(store.ReadInteger(key, "Last", 0));
    job.SendMode = store.ReadInteger(key, "SendMode", job.SendMode);
    job.RecMode = store.ReadInteger(key, "RecMode", job.RecMode);
    job.SendDate = store.ReadInteger(key, "SendDate", job.SendDate);
    job.SendDays = store.ReadInteger(key, "SendDays", job.SendDays);
    job.DateDay = store.ReadInteger(key, "DateDay", job.DateDay);
    job.DateMonth = store.ReadInteger(key, "DateMonth", job.DateMonth);
    // A job with no stored Active flag loads as inactive.
    job.Active = store.ReadBool(key, "Active", false);
    AddJob(job);
  }
  EndUpdate();
}

void TAutoSendJobs::SaveJob(TWinRegistry& store, int i) const {
  const TAutoSendJob& job = *Item(i);
  const std::string key = JobKey(i + 1);
  store.WriteWideString(Key, "Name" + std::to_string(i + 1), Name(i));
  store.WriteWideString(key, "Name", job.Name);
  store.WriteWideString(key, "Receiver", job.Receiver);
  store.WriteString(key, "RecAddr", job.RecAddr);
  store.WriteWideString(key, "RecList", job.RecList);
  store.WriteString(key, "Area", job.Area);
  store.WriteWideString(key, "MailText", Utf8ToUtf16(job.MailText));
  store.WriteWideString(key, "Subject", job.Subject);
  store.WriteInteger(key, "Last", static_cast<int32_t>(job.Last));
  store.WriteInteger(key, "SendMode", job.SendMode);
  store.WriteInteger(key, "RecMode", job.RecMode);
  store.WriteInteger(key, "SendDate", job.SendDate);
  store.WriteInteger(key, "SendDays", job.SendDays);
  store.WriteInteger(key, "DateDay", job.DateDay);
  store.WriteInteger(key, "DateMonth", job.DateMonth);
  store.WriteBool(key, "Active", job.Active);
}

void TAutoSendJobs::Save(TWinRegistry& store) const {
  // The whole list key is dropped first, so jobs beyond the new Count leave no subkeys behind.
  store.DeleteKey(Key);
  for (int i = 0; i < Count(); ++i) SaveJob(store, i);
  store.WriteInteger(Key, "Count", Count());
}

void TAutoSendJobs::AddJob(const TAutoSendJob& job) { Add(job.Name, std::make_unique<TAutoSendJob>(job)); }
