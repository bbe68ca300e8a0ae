#pragma once
// A mail run in a console: the session log printed line by line as it
// comes (from any thread), and the steps of mailwork/MailWork.h as the
// headless commands run them: the scan and the toss as `scan` and `toss`
// run them, the session's report, and its outcome as one line on the error
// stream when the session did not end normally.
#include <chrono>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "mailer/MailerCall.h"

class TSettingsModel;

// When `out` is the program's standard output and that is a terminal, the
// file in transfer is shown on one line that each step rewrites, left
// standing with its rate once the file is through; elsewhere (a pipe, a
// file, cron) only the log lines are written.
class TSessionConsole : public TMailerView {
public:
  explicit TSessionConsole(std::ostream& out);
  void LogLine(const std::u16string& line) override;
  void Progress(bool receiving, const TQLProgress& progress) override;

private:
  // Takes the progress line off the terminal; the caller holds mutex_.
  void ClearProgress();

  std::mutex mutex_;
  std::ostream& out_;
  const bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point lastShown_{};
  std::string through_;  // the last file whose end was shown, by direction and name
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
