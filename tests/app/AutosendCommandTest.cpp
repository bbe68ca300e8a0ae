// "harbinet autosend" in a real process: a due job posts once however often
// cron runs it that day, and a job that cannot be sent fails the run.
#include <gtest/gtest.h>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "app/SettingsModel.h"
#include "automation/AutoSendJob.h"

namespace fs = std::filesystem;

namespace {

int CountIn(TSettingsModel& model, const std::string& name) {
  TArea* area = model.Areas().FindByName(name);
  if (area == nullptr || !area->Open()) return -1;
  const int count = area->Count();
  area->Close();
  return count;
}

}  // namespace

TEST(AutosendCommand, RunTwiceInADayPostsOnce) {
  TTempDir home;
  CreatePointProfile(home.Path());
  WriteFileText(home.Path() / "rules.txt", "Будьте вежливы.\n");
  TAutoSendJob rules;
  rules.Name = u"Regeln";
  rules.Area = "RU.FIDO";
  rules.Receiver = u"All";
  rules.Subject = u"Правила";
  rules.MailText = (home.Path() / "rules.txt").string();
  rules.SendDays = 1;
  rules.Active = true;
  TAutoSendJob sleeping = rules;
  sleeping.Name = u"Ruht";
  sleeping.Active = false;
  StoreJobs(home.Path(), {rules, sleeping});

  for (int run = 0; run < 2; ++run) {
    TProcessResult sent = Harbinet(home.Path(), {"autosend"});
    ASSERT_EQ(sent.Status, 0) << sent.Out << sent.Err;
    EXPECT_EQ(sent.Out, run == 0 ? "Autoversandjob Regeln in RU.FIDO gespeichert\n" : "kein Autoversandjob ist fällig\n")
        << run;
  }
  // Nothing due is a success like any other: --quiet says nothing.
  const TProcessResult quiet = RunProcess({Program, "--home", home.Path().string(), "--quiet", "autosend"}, {BuiltInTexts});
  EXPECT_EQ(quiet.Status, 0);
  EXPECT_EQ(quiet.Out + quiet.Err, "");
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  EXPECT_EQ(CountIn(model, "RU.FIDO"), 1);
  ASSERT_EQ(model.Jobs().Count(), 2);
  EXPECT_NE(model.Jobs().Item(0)->Last, 0u);
  EXPECT_EQ(model.Jobs().Item(1)->Last, 0u);
}

TEST(AutosendCommand, AJobThatCannotBeSentFailsTheRunAndIsDeactivated) {
  TTempDir home;
  CreatePointProfile(home.Path());
  TAutoSendJob job;
  job.Name = u"Weg";
  job.Area = "RU.FIDO";
  job.MailText = (home.Path() / "missing.txt").string();
  job.Active = true;
  StoreJobs(home.Path(), {job});
  TProcessResult run = Harbinet(home.Path(), {"autosend"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("missing.txt"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err, "harbinet: nicht jeder fällige Autoversandjob wurde gesendet\n");
  TSettingsModel model(TProfile::Locate(home.Path(), home.Path() / "install"));
  model.LoadSettings();
  EXPECT_FALSE(model.Jobs().Item(0)->Active);

  TProcessResult usage = Harbinet(home.Path(), {"autosend", "now"});
  EXPECT_EQ(usage.Status, 2);
}
