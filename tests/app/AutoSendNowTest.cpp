// "Jetzt senden" of a job window against a loaded profile: the shown values
// are posted, the job takes back only "Last", and the configuration file
// holds it at once, every job under its own number; a busy area sends and
// writes nothing.
#include <gtest/gtest.h>

#include "FileText.h"
#include "PointProfile.h"
#include "TempDir.h"
#include "app/AutoSendDue.h"
#include "app/SettingsModel.h"
#include "core/Profile.h"
#include "core/TextHelpers.h"

namespace {

class AutoSendNow : public ::testing::Test {
protected:
  AutoSendNow() {
    CreatePointProfile(home.Path());
    WriteFileText(home.Path() / "rules.txt", "Sei nett.\n");
    TAutoSendJob rules;
    rules.Name = u"Regeln";
    rules.Area = "RU.FIDO";
    rules.Receiver = u"All";
    rules.Subject = u"Regeln";
    rules.MailText = (home.Path() / "rules.txt").string();
    rules.SendDays = 7;
    TAutoSendJob other = rules;
    other.Name = u"Erinnerung";
    StoreJobs(home.Path(), {rules, other});
    model.LoadSettings();
  }

  // The jobs as the configuration file holds them now.
  void LoadStoredJobs(TAutoSendJobs& jobs) {
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    jobs.Load(store);
  }
  int Messages() {
    TArea* area = model.Areas().FindByName("RU.FIDO");
    if (!area->Open()) return -1;
    const int count = area->Count();
    area->Close();
    return count;
  }

  TTempDir home;
  TSettingsModel model{TProfile::Locate(home.Path(), home.Path() / "install")};
};

TEST_F(AutoSendNow, TheCopyIsPostedAndOnlyItsLastIsTakenAndWrittenAtOnce) {
  // Moved in the window, not yet saved: the write keeps each job whole.
  model.Jobs().MoveDown(0);
  TAutoSendJob& job = *model.Jobs().Item(1);
  const TAutoSendJob before = job;
  TAutoSendJob copy = job;
  copy.Subject = u"Ungespeichert";
  const TAutoSendOutcome outcome = SendJobCopy(model, job, copy, std::chrono::seconds(5));
  ASSERT_TRUE(outcome.Sent) << Utf16ToUtf8(outcome.Reason);
  EXPECT_EQ(Messages(), 1);
  EXPECT_NE(job.Last, 0u);
  TAutoSendJob expected = before;
  expected.Last = job.Last;
  EXPECT_EQ(job, expected);

  TAutoSendJobs stored;
  LoadStoredJobs(stored);
  ASSERT_EQ(stored.Count(), 2);
  EXPECT_EQ(stored.Name(0), u"Erinnerung");
  EXPECT_EQ(stored.Item(0)->Last, 0u);
  EXPECT_EQ(*stored.Item(1), expected);
}

TEST_F(AutoSendNow, ABusyAreaSendsAndWritesNothing) {
  const std::string written = ReadFileText(home.Path() / "harbinet.reg");
  TArea* area = model.Areas().FindByName("RU.FIDO");
  ASSERT_TRUE(area->TryLock(true));
  TAutoSendJob& job = *model.Jobs().Item(0);
  const TAutoSendOutcome outcome = SendJobCopy(model, job, job, std::chrono::milliseconds(50));
  area->Unlock();
  EXPECT_FALSE(outcome.Sent);
  EXPECT_FALSE(outcome.Deactivated);
  EXPECT_EQ(job.Last, 0u);
  EXPECT_EQ(Messages(), 0);
  EXPECT_EQ(ReadFileText(home.Path() / "harbinet.reg"), written);
}

}  // namespace
