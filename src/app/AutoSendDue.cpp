#include "app/AutoSendDue.h"

#include "app/SettingsModel.h"
#include "automation/AutoSendRun.h"
#include "msgbase/model/MsgTime.h"

bool SendDueJobs(TSettingsModel& model, const std::function<void(const std::u16string&, bool sent)>& report,
                 std::chrono::milliseconds lockTimeout) {
  TAutoSendJobs& jobs = model.Jobs();
  bool allSent = true;
  for (int i = 0; i < jobs.Count(); ++i) {
    TAutoSendJob& job = *jobs.Item(i);
    const TMsgDateTime now = NowLocal();
    if (!job.Active || !IsDue(job, now)) continue;
    const TAutoSendOutcome outcome =
        RunJob(job, model.Areas(), model.UplinkSource(), model.Contacts(), DateTimeToUnix(now), lockTimeout);
    report(outcome.Reason, outcome.Sent);
    allSent = allSent && outcome.Sent;
    if (!outcome.Sent && !outcome.Deactivated) continue;
    jobs.SaveJob(model.Registry(), i);
    model.Registry().Save(model.Profile().ConfigFile());
  }
  return allSent;
}
