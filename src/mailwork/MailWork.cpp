#include "mailwork/MailWork.h"

bool TMailWork::RunPoll() {
  TMailSequence sequence(autoImport_);
  Scan();
  sequence.ScanEnded();
  return Finish(sequence, Poll(), true);
}

bool TMailWork::AfterSession(const TPollOutcome& outcome, bool known) {
  TMailSequence sequence(autoImport_, TMailStep::Poll);
  return Finish(sequence, outcome, known);
}

bool TMailWork::Finish(TMailSequence& sequence, const TPollOutcome& outcome, bool known) {
  SessionEnded(outcome, known);
  bool ok = outcome.End == TPollEnd::Completed;
  if (sequence.SessionEnded(outcome, known) == TMailStep::Toss) {
    ok = Toss() && ok;
    sequence.TossEnded();
  }
  return ok;
}
