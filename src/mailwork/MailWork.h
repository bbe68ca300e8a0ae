#pragma once
// A mail run whose steps each end before they return, as the headless
// commands run them: the order of MailSequence.h, step by step.
#include "mailwork/MailSequence.h"

class TMailWork {
public:
  explicit TMailWork(TAutoImport autoImport) : autoImport_(autoImport) {}
  virtual ~TMailWork() = default;

  // The scan, the poll, then what follows the session. True when the
  // session ended normally and a toss after it succeeded.
  bool RunPoll();
  // What follows a session that has run (an answered one), true as above.
  bool AfterSession(const TPollOutcome& outcome, bool known);

protected:
  virtual void Scan() = 0;
  virtual TPollOutcome Poll() = 0;
  // The session has ended: before any toss, whatever the session leaves to
  // say (its report for a `known` remote, a failure).
  virtual void SessionEnded(const TPollOutcome& outcome, bool known) = 0;
  // True when the toss succeeded.
  virtual bool Toss() = 0;

private:
  bool Finish(TMailSequence& sequence, const TPollOutcome& outcome, bool known);

  TAutoImport autoImport_;
};
