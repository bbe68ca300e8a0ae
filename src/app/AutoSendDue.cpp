#include "app/AutoSendDue.h"

#include "app/SettingsModel.h"
#include "msgbase/model/MsgTime.h"

namespace {

TAutoSendOutcome RunNow(TSettingsModel& model, TAutoSendJob& job, std::chrono::milliseconds lockTimeout) {
  return RunJob(job, model.Areas(), model.UplinkSource(), model.Contacts(), DateTimeToUnix(NowLocal()), lockTimeout);
}

// The jobs as they are now, in the configuration file at once. The whole
// list is written, so a list that changed since the last save keeps every
// job under its own number.
void WriteJobs(TSettingsModel& model) {
  model.Jobs().Save(model.Registry());
  model.Registry().Save(model.Profile().ConfigFile());
}

}  // namespace

bool SendDueJobs(TSettingsModel& model, const std::function<void(const std::u16string&, bool sent)>& report,
                 std::chrono::milliseconds lockTimeout) {
  TAutoSendJobs& jobs = model.Jobs();
  bool allSent = true;
  for (int i = 0; i < jobs.Count(); ++i) {
    TAutoSendJob& job = *jobs.Item(i);
    if (!job.Active || !IsDue(job, NowLocal())) continue;
    const TAutoSendOutcome outcome = RunNow(model, job, lockTimeout);
    if (outcome.Sent || outcome.Deactivated) WriteJobs(model);
    report(outcome.Reason, outcome.Sent);
    allSent = allSent && outcome.Sent;
  }
  return allSent;
}

TAutoSendOutcome SendJobCopy(TSettingsModel& model, TAutoSendJob& job, TAutoSendJob copy,
                             std::chrono::milliseconds lockTimeout) {
  const TAutoSendOutcome outcome = RunNow(model, copy, lockTimeout);
  if (outcome.Sent) {
    job.Last = copy.Last;
    WriteJobs(model);
  }
  return outcome;
}
