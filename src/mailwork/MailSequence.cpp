#include "mailwork/MailSequence.h"

#include <stdexcept>

bool TossFollowsSession(TAutoImport autoImport, const TPollOutcome& outcome, bool known) {
  return autoImport == TAutoImport::AfterPoll && known && outcome.FilesReceived;
}

TMailStep TMailSequence::Expect(TMailStep current, TMailStep next) {
  if (step_ != current) throw std::logic_error("mail run: a step ended that was not running");
  step_ = next;
  return step_;
}

TMailStep TMailSequence::ScanEnded() { return Expect(TMailStep::Scan, TMailStep::Poll); }

TMailStep TMailSequence::SessionEnded(const TPollOutcome& outcome, bool known) {
  return Expect(TMailStep::Poll, TossFollowsSession(autoImport_, outcome, known) ? TMailStep::Toss : TMailStep::Done);
}

TMailStep TMailSequence::TossEnded() { return Expect(TMailStep::Toss, TMailStep::Done); }
