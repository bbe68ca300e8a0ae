// The order of a mail run: a poll after the scan, a toss after a session
// only when asked, the remote known and files came.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mailwork/MailSequence.h"
#include "mailwork/MailWork.h"

namespace {

// Only End and FilesReceived are set here; every other field of the outcome keeps its default, so
// each case below varies just these two.
TPollOutcome Outcome(TPollEnd end, bool files) {
  TPollOutcome outcome;
  outcome.End = end;
  outcome.FilesReceived = files;
  return outcome;
}

// Each row is checked two ways: through the free function TossFollowsSession and by walking a
// TMailSequence to its end. Both must give the same answer, so a change to one without the other
// fails here.
TEST(MailSequence, ATossFollowsOnlyAKnownSessionThatBroughtFilesWhenAsked) {
  const struct {
    TAutoImport AutoImport;
    bool Known, Files;
    TPollEnd End;
    bool Toss;
  } cases[] = {
      {TAutoImport::AfterPoll, true, true, TPollEnd::Completed, true},
      {TAutoImport::AfterPoll, true, true, TPollEnd::Broken, true},  // what came before the break is tossed
      {TAutoImport::AfterPoll, true, false, TPollEnd::Completed, false},
      {TAutoImport::AfterPoll, false, true, TPollEnd::Completed, false},
      {TAutoImport::Never, true, true, TPollEnd::Completed, false},
  };
  for (const auto& c : cases) {
    const TPollOutcome outcome = Outcome(c.End, c.Files);
    EXPECT_EQ(TossFollowsSession(c.AutoImport, outcome, c.Known), c.Toss)
        << static_cast<int>(c.AutoImport) << c.Known << c.Files << static_cast<int>(c.End);
    // A fresh sequence starts at Scan, and ScanEnded must move it to Poll before SessionEnded may
    // be called. The next test shows that ending the session before the scan throws.
    TMailSequence sequence(c.AutoImport);
    ASSERT_EQ(sequence.Step(), TMailStep::Scan);
    ASSERT_EQ(sequence.ScanEnded(), TMailStep::Poll);
    EXPECT_EQ(sequence.SessionEnded(outcome, c.Known), c.Toss ? TMailStep::Toss : TMailStep::Done);
  }
}

// Ending a step that is not the current one throws std::logic_error. A sequence given
// TMailStep::Poll as its start has no scan, so ScanEnded throws there, while SessionEnded and
// TossEnded still run on to Toss and then Done.
TEST(MailSequence, AStepThatWasNotRunningCannotEnd) {
  TMailSequence poll(TAutoImport::AfterPoll);
  EXPECT_THROW(poll.SessionEnded(Outcome(TPollEnd::Completed, true), true), std::logic_error);  // before the scan
  EXPECT_THROW(poll.TossEnded(), std::logic_error);
  TMailSequence answered(TAutoImport::AfterPoll, TMailStep::Poll);
  EXPECT_THROW(answered.ScanEnded(), std::logic_error);
  EXPECT_EQ(answered.SessionEnded(Outcome(TPollEnd::Completed, true), true), TMailStep::Toss);
  EXPECT_EQ(answered.TossEnded(), TMailStep::Done);
}

// Steps that record their order and end as told.
class TRecordingWork : public TMailWork {
public:
  // `outcome` is what every Poll call returns and `tossOk` is what every Toss call returns, so
  // each case fixes how the run ends.
  TRecordingWork(TAutoImport autoImport, TPollOutcome outcome, bool tossOk)
      : TMailWork(autoImport), outcome_(outcome), tossOk_(tossOk) {}
  std::vector<std::string> Steps;

protected:
  void Scan() override { Steps.push_back("scan"); }
  TPollOutcome Poll() override {
    Steps.push_back("poll");
    return outcome_;
  }
  // The known flag is kept in the recorded name, so the expected step lists tell a known remote
  // from a stranger.
  void SessionEnded(const TPollOutcome&, bool known) override { Steps.push_back(known ? "ended" : "ended unknown"); }
  bool Toss() override {
    Steps.push_back("toss");
    return tossOk_;
  }

private:
  TPollOutcome outcome_;
  bool tossOk_;
};

// In the Broken case the toss still runs on what came before the break, yet RunPoll returns false.
// When no files came, no toss runs. Any step ending badly makes the whole run false.
TEST(MailWork, APollRunsScanPollAndTossInOrderAndFailsOnAnyFailure) {
  using V = std::vector<std::string>;
  const struct {
    TPollEnd End;
    bool Files, TossOk;
    V Steps;
    bool Ok;
  } cases[] = {
      {TPollEnd::Completed, true, true, V{"scan", "poll", "ended", "toss"}, true},
      {TPollEnd::Completed, true, false, V{"scan", "poll", "ended", "toss"}, false},
      {TPollEnd::Broken, true, true, V{"scan", "poll", "ended", "toss"}, false},
      {TPollEnd::Completed, false, true, V{"scan", "poll", "ended"}, true},
      {TPollEnd::ConnectFailed, false, true, V{"scan", "poll", "ended"}, false},
  };
  for (const auto& c : cases) {
    TRecordingWork work(TAutoImport::AfterPoll, Outcome(c.End, c.Files), c.TossOk);
    EXPECT_EQ(work.RunPoll(), c.Ok) << static_cast<int>(c.End) << c.Files << c.TossOk;
    EXPECT_EQ(work.Steps, c.Steps) << static_cast<int>(c.End) << c.Files << c.TossOk;
  }
}

// AfterSession starts at the session's end, with no scan or poll. A stranger whose session was
// Refused gets no toss, and the call returns false.
TEST(MailWork, AnAnsweredSessionIsFollowedWithoutScanOrPoll) {
  TRecordingWork known(TAutoImport::AfterPoll, {}, true);
  EXPECT_TRUE(known.AfterSession(Outcome(TPollEnd::Completed, true), true));
  EXPECT_EQ(known.Steps, (std::vector<std::string>{"ended", "toss"}));
  TRecordingWork stranger(TAutoImport::AfterPoll, {}, true);
  EXPECT_FALSE(stranger.AfterSession(Outcome(TPollEnd::Refused, true), false));
  EXPECT_EQ(stranger.Steps, (std::vector<std::string>{"ended unknown"}));
}

}  // namespace
