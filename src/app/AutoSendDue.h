#pragma once
// Sending auto-send jobs from the running program: the jobs that are due,
// one after the other (at the desktop program's start and by "harbinet
// autosend" from cron), and one job at once from its window. A job's new
// "Last" (or its deactivation) is in the configuration file as soon as its
// messages are stored: a crash afterwards never sends it twice.
#include <chrono>
#include <functional>
#include <string>

#include "automation/AutoSendRun.h"

class TSettingsModel;

// `report` gets one line per job run and whether the job was sent. True
// when every due active job was sent (none due is true).
bool SendDueJobs(TSettingsModel& model, const std::function<void(const std::u16string&, bool sent)>& report,
                 std::chrono::milliseconds lockTimeout = std::chrono::minutes(1));

// Sends `copy` (values shown for `job`, a job of the model's list) now,
// whatever its switch and date. Once it was sent `job` takes the copy's
// "Last", and only that; nothing else of `job` changes.
TAutoSendOutcome SendJobCopy(TSettingsModel& model, TAutoSendJob& job, TAutoSendJob copy,
                             std::chrono::milliseconds lockTimeout);
