// Auto-send jobs: when they are due, and what sending one writes.
#include <gtest/gtest.h>

#include "FileText.h"
#include "TempDir.h"
#include "automation/AddressBook.h"
#include "automation/AutoSendRun.h"
#include "automation/MailSample.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

using namespace automationtest;

namespace {

// Today's date is given at noon and send times at 9:30; the checks below compare only year, month
// and day.
TMsgDateTime Day(int y, int m, int d) { return {y, m, d, 12, 0, 0}; }
// Last is kept as Unix seconds, so a send time must be converted.
uint32_t Sent(int y, int m, int d) { return DateTimeToUnix({y, m, d, 9, 30, 0}); }

struct TDueCase {
  const char* Title;
  int Mode;
  int Value1, Value2;  // interval or day; month for yearly
  uint32_t Last;
  TMsgDateTime Today;
  TMsgDateTime Next;
};

// One value fills SendDays, SendDate and DateDay, so a case need not know which field its mode
// reads; Value2 sets only the month.
TAutoSendJob Job(const TDueCase& c) {
  TAutoSendJob job;
  job.SendMode = c.Mode;
  job.SendDays = job.SendDate = job.DateDay = c.Value1;
  job.DateMonth = c.Value2;
  job.Last = c.Last;
  return job;
}

}  // namespace

// The table traces several cases. A monthly job for the 15th, seen on the 20th, is next due on the
// 15th of the next month, and one sent in December rolls into January of the next year. A yearly
// job for 29 February falls on the 28th in a common year and on the 29th in a leap year. A yearly
// job already sent today is due again a year later.
TEST(AutoSendDates, TableOfDueDates) {
  using namespace SendMode;
  const TDueCase cases[] = {
      {"every 7 days, never sent: today", EveryDays, 7, 0, 0, Day(2024, 3, 5), Day(2024, 3, 5)},
      {"every 7 days, sent on the 1st: the 8th", EveryDays, 7, 0, Sent(2024, 3, 1), Day(2024, 3, 5), Day(2024, 3, 8)},
      {"monthly 15th, never sent, on the 20th: next month", Monthly, 15, 0, 0, Day(2024, 3, 20), Day(2024, 4, 15)},
      {"monthly 15th, never sent, on the 15th: today", Monthly, 15, 0, 0, Day(2024, 3, 15), Day(2024, 3, 15)},
      {"monthly 15th, sent in December: January", Monthly, 15, 0, Sent(2024, 12, 15), Day(2024, 12, 20),
       Day(2025, 1, 15)},
      {"yearly 29 Feb in a common year: 28 Feb", Yearly, 29, 2, 0, Day(2023, 1, 10), Day(2023, 2, 28)},
      {"yearly 29 Feb in a leap year: 29 Feb", Yearly, 29, 2, 0, Day(2024, 1, 10), Day(2024, 2, 29)},
      {"yearly 29 Feb passed: next year's last February day", Yearly, 29, 2, 0, Day(2023, 3, 1), Day(2024, 2, 29)},
      {"yearly today, never sent: today", Yearly, 5, 3, 0, Day(2024, 3, 5), Day(2024, 3, 5)},
      {"yearly today, sent today: next year", Yearly, 5, 3, Sent(2024, 3, 5), Day(2024, 3, 5), Day(2025, 3, 5)},
  };
  for (const TDueCase& c : cases) {
    const TAutoSendJob job = Job(c);
    const TMsgDateTime next = NextSendDate(job, c.Today);
    EXPECT_EQ((std::array{next.Year, next.Month, next.Day}), (std::array{c.Next.Year, c.Next.Month, c.Next.Day}))
        << c.Title;
    // IsDue is expected to hold exactly when the next send date is today.
    EXPECT_EQ(IsDue(job, c.Today), next.Year == c.Today.Year && next.Month == c.Today.Month && next.Day == c.Today.Day)
        << c.Title;
  }
}

// A non-ASCII name and path and a yearly 29 February date must survive Save and Load; operator==
// compares the whole job.
TEST(AutoSendStore, RoundTrip) {
  TAutoSendJob job;
  job.Name = u"Regeln für ECHO";
  job.Area = "ECHO";
  job.MailText = "/tmp/Regeln ä.txt";
  job.Last = Sent(2024, 3, 1);
  job.SendMode = SendMode::Yearly;
  job.DateDay = 29;
  job.DateMonth = 2;
  job.Active = true;
  TAutoSendJobs jobs;
  jobs.AddJob(job);
  TWinRegistry store;
  jobs.Save(store);
  TAutoSendJobs loaded;
  loaded.Load(store);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(*loaded.Item(0), job);
}

// Each test gets fresh areas in a temporary directory: a netmail area, an echo area and a text
// file using the %newdestfirst placeholder. dir must stay declared before text, because members
// are built in declaration order and text is made from dir.Path().
class AutoSendRun : public ::testing::Test {
protected:
  AutoSendRun() {
    areas.SetDirectory(dir.Path());
    areas.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
    areas.AddAreaSilently("ECHO", "ECHO", AreaType::Echomail, 0);
    WriteFileText(text, "Die Regeln:\nSei nett, %newdestfirst.\n");
    job.Name = u"Regeln";
    job.MailText = text.string();
    job.Subject = u"Regeln";
    job.Receiver = u"All";
    job.Area = "ECHO";
    job.Active = true;
  }

  // Opens the area, reads every message in order and closes it; an area that does not open yields
  // an empty list.
  std::vector<std::unique_ptr<TMail>> Messages(const std::string& name) {
    std::vector<std::unique_ptr<TMail>> out;
    TArea* area = areas.FindByName(name);
    if (!area->Open()) return out;
    for (int i = 0; i < area->Count(); ++i) out.push_back(area->ReadMessage(i));
    area->Close();
    return out;
  }

  TTempDir dir;
  std::filesystem::path text = dir.Path() / "rules.txt";
  TAreaList areas;
  TTwoUplinks uplinks;
  TContacts contacts;
  TAutoSendJob job;
};

// RecMode 1 sends to the group named in RecList, one netmail per member in member order. Each
// origin comes from the uplink that best matches the member's address, so the zone-21 member gets
// 21:1/100.7. Each mail is expected to be marked unsent and own, to carry a PID kludge and to have
// no tear line or SEEN-BY. %newdestfirst becomes the member's first name, and Last takes the time
// passed in.
TEST_F(AutoSendRun, ListModeNetmailWritesOneNetmailPerMemberThroughTheBestUplink) {
  TGroup& list = contacts.Groups.Obtain(u"Freunde");
  list.AddFriend({u"Ann Sender", u"", {2, 5020, 1, 0}, {}});
  list.AddFriend({u"Otto Other", u"", {21, 1, 5, 0}, {}});
  list.AddFriend({u"Bea Boss", u"", {2, 240, 1, 0}, {}});
  job.Area = "NETMAIL";
  job.RecMode = 1;
  job.RecList = u"Freunde";
  const TAutoSendOutcome outcome = RunJob(job, areas, uplinks, contacts, 12345);
  ASSERT_TRUE(outcome.Sent) << Utf16ToUtf8(outcome.Reason);
  EXPECT_EQ(job.Last, 12345u);
  const auto mails = Messages("NETMAIL");
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[1]->Header.ToName.Str(), "Otto Other");
  EXPECT_EQ(AddrToStr(mails[1]->Header.OrigAddr), "21:1/100.7");
  EXPECT_EQ(AddrToStr(mails[0]->Header.OrigAddr), "2:5020/1042.3");
  for (const auto& m : mails) {
    EXPECT_TRUE(m->Header.Has(MailStatus::Unsent | MailStatus::Own));
    EXPECT_NE(m->GetKludgeValue("PID", ""), "");
    EXPECT_EQ(m->PlainText().find("---"), std::string::npos);
    EXPECT_EQ(m->PlainText().find("SEEN-BY"), std::string::npos);
  }
  EXPECT_NE(mails[2]->PlainText().find("Sei nett, Bea."), std::string::npos);
}

// Each fault breaks a fresh copy of the job. Every one must stop the run, switch the job off,
// leave Last at 0 and name the offending value in the reason; neither area may hold a message
// afterwards.
TEST_F(AutoSendRun, ConfigurationFaultsDeactivateWithTheReason) {
  struct TFault {
    const char* Title;
    void (*Break)(TAutoSendJob&);
    const char* Named;
  };
  const TFault faults[] = {
      {"missing text file", [](TAutoSendJob& j) { j.MailText = "/nonexistent/rules.txt"; }, "/nonexistent/rules.txt"},
      {"missing group", [](TAutoSendJob& j) { j.RecMode = 1, j.RecList = u"Niemand"; }, "Niemand"},
      {"missing area", [](TAutoSendJob& j) { j.Area = "GONE"; }, "GONE"},
      {"unreadable receiver address", [](TAutoSendJob& j) { j.Area = "NETMAIL", j.RecAddr = "2:x/1"; }, "2:x/1"},
      {"text the area cannot hold", [](TAutoSendJob& j) { j.Subject = u"Regeln 🙂"; }, "🙂"},
  };
  for (const TFault& fault : faults) {
    TAutoSendJob broken = job;
    fault.Break(broken);
    const TAutoSendOutcome outcome = RunJob(broken, areas, uplinks, contacts, 777);
    EXPECT_FALSE(outcome.Sent) << fault.Title;
    EXPECT_TRUE(outcome.Deactivated) << fault.Title;
    EXPECT_FALSE(broken.Active) << fault.Title;
    EXPECT_EQ(broken.Last, 0u) << fault.Title;
    EXPECT_NE(Utf16ToUtf8(outcome.Reason).find(fault.Named), std::string::npos) << Utf16ToUtf8(outcome.Reason);
  }
  EXPECT_TRUE(Messages("ECHO").empty());
  EXPECT_TRUE(Messages("NETMAIL").empty());
}

// An area locked elsewhere makes the run give up after the 50 ms wait it is given. A busy area
// does not count as a configuration fault, so the job stays active and Last stays 0.
TEST_F(AutoSendRun, ABusyAreaFailsTheRunWithoutDeactivating) {
  TArea& echo = *areas.FindByName("ECHO");
  ASSERT_TRUE(echo.TryLock(true));
  const TAutoSendOutcome outcome = RunJob(job, areas, uplinks, contacts, 777, std::chrono::milliseconds(50));
  echo.Unlock();
  EXPECT_FALSE(outcome.Sent);
  EXPECT_FALSE(outcome.Deactivated);
  EXPECT_TRUE(job.Active);
  EXPECT_EQ(job.Last, 0u);
}
