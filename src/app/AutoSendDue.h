#pragma once
// The auto-send jobs that are due, sent one after the other (at the
// desktop program's start and by "harbinet autosend" from cron). A job's
// new "Last" (or its deactivation) is in the configuration file as soon as
// its messages are stored: a crash afterwards never sends it twice.
#include <chrono>
#include <functional>
#include <string>

class TSettingsModel;

// `report` gets one line per job run and whether the job was sent. True
// when every due active job was sent (none due is true).
bool SendDueJobs(TSettingsModel& model, const std::function<void(const std::u16string&, bool sent)>& report,
                 std::chrono::milliseconds lockTimeout = std::chrono::minutes(1));
