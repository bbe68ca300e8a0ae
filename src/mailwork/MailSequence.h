#pragma once
// The order of one mail run, the same for the headless commands and the
// desktop:
// - a poll always follows a scan, so mail written meanwhile goes along
//   (what the scan leaves unsent is named in its report; the poll goes on);
// - after a session, polled or answered, the toss follows when the settings
//   ask for it ("AutoImport"), the remote is known (the one called, or one
//   that proved itself) and files came.
// Each step runs wherever its owner runs it (in place, in a window, on a
// thread); the owner tells the sequence when a step has ended and runs the
// step it answers.
#include "core/SettingChoices.h"
#include "mailer/MailerCall.h"

enum class TMailStep { Scan, Poll, Toss, Done };

// Whether a toss follows a session that ended with `outcome`.
bool TossFollowsSession(TAutoImport autoImport, const TPollOutcome& outcome, bool known);

class TMailSequence {
public:
  // A poll run begins with the scan; an answered session's run with the
  // session itself (`TMailStep::Poll`).
  explicit TMailSequence(TAutoImport autoImport, TMailStep first = TMailStep::Scan)
      : autoImport_(autoImport), step_(first) {}

  TMailStep Step() const { return step_; }
  // The scan has ended: the poll.
  TMailStep ScanEnded();
  // The session has ended: the toss, or done.
  TMailStep SessionEnded(const TPollOutcome& outcome, bool known);
  // The toss has ended: done.
  TMailStep TossEnded();

private:
  TMailStep Expect(TMailStep current, TMailStep next);

  TAutoImport autoImport_;
  TMailStep step_;
};
