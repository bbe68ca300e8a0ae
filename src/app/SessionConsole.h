#pragma once
// A mail run in a console: the session log printed line by line as it
// comes (from any thread), and the steps of mailwork/MailWork.h as the
// headless commands run them: the scan and the toss as `scan` and `toss`
// run them, the session's report, and its outcome as one line on the error
// stream when the session did not end normally.
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "mailer/MailerCall.h"

class TSettingsModel;

class TSessionConsole : public TMailerView {
public:
  explicit TSessionConsole(std::ostream& out) : out_(out) {}
  void LogLine(const std::u16string& line) override;

private:
  std::mutex mutex_;
  std::ostream& out_;
};

// Scans, polls `target` and does what follows the session. True when the
// session ended normally (and a toss after it succeeded).
bool PollInConsole(TSettingsModel& model, const TPollTarget& target, std::ostream& out, std::ostream& err);
// What follows a session that has run, with its log `lines`; true as
// above. The report and the toss only follow a session with a `known`
// remote (one that proved itself, or the one called); otherwise only the
// outcome line is written.
bool FinishSession(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                   const std::vector<std::u16string>& lines, std::ostream& out, std::ostream& err,
                   bool known = true);
// Why a poll of `target` did not end normally, in the run's language; empty
// for a session that did.
std::string PollFailureText(const TPollTarget& target, const TPollOutcome& outcome);
