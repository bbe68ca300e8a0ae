#include "msgbase/search/MessageSearch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"

namespace {
// A record that passed the test of its index entry; with a text criterion
// its message, read under the lock, still waits for the text test.
struct TCandidate {
  int Index = 0;
  TMailHeader Record;
  std::unique_ptr<TMail> Mail;
};

class TSearchRun {
public:
  TSearchRun(const TSearchRequest& request, const TSearchOptions& options, std::stop_token stop,
             const TSearchEvents& events)
      : request_(request), options_(options), stop_(std::move(stop)), events_(events), today_(TodayLocal()) {}

  // Finished when the area is done (or skipped, busy, unreadable).
  TSearchEnd Search(TArea& area, int position);

private:
  void Report(TSearchProgress progress) const {
    if (events_.Progress) events_.Progress(progress);
  }
  // Where to go on after a shared hold was given back: a purge meanwhile
  // may have moved the last record tested; the search resumes behind it.
  int Resume(const TArea& area, int next) const;
  // Tests the index entries from `next` on and reads the candidates'
  // messages; returns where the next batch begins. Under the shared lock.
  int ReadBatch(const TArea& area, int next, std::vector<TCandidate>& batch);
  std::optional<TSearchEnd> TestBatch(const TArea& area, std::vector<TCandidate>& batch);

  const TSearchRequest& request_;
  const TSearchOptions& options_;
  const std::stop_token stop_;
  const TSearchEvents& events_;
  const int64_t today_;
  uint8_t defaultCharset_ = meUnspecified;
  std::optional<TMessageKey> last_;  // of the last record tested in the area
  size_t hits_ = 0;
};

int TSearchRun::Resume(const TArea& area, int next) const {
  if (!last_ || next == 0) return next;
  if (next <= area.Count() && KeyOf(area.GetEntry(next - 1)) == *last_) return next;
  const int moved = FindMessage(area, *last_, next - 1);
  return moved >= 0 ? moved + 1 : std::min(next, area.Count());
}

int TSearchRun::ReadBatch(const TArea& area, int next, std::vector<TCandidate>& batch) {
  const int count = area.Count();
  const int end = std::min(count, next + std::max(1, options_.BatchRecords));
  std::vector<int> bodies;
  size_t bytes = 0;
  int i = next;
  for (; i < end && bytes < options_.BatchBytes; ++i) {
    TCandidate candidate{i, area.GetEntry(i), nullptr};
    last_ = KeyOf(candidate.Record);
    if (candidate.Record.Charset == meUnspecified) candidate.Record.Charset = defaultCharset_;
    if (!request_.MatchesEntry(candidate.Record, today_)) continue;
    if (request_.ApplyText) {
      bodies.push_back(i);
      bytes += candidate.Record.BodyLength;
    }
    batch.push_back(std::move(candidate));
  }
  if (!bodies.empty()) {
    std::vector<std::unique_ptr<TMail>> mails = area.ReadMessages(bodies);
    size_t m = 0;
    for (TCandidate& candidate : batch) {
      candidate.Mail = std::move(mails[m++]);
      candidate.Mail->Header.Charset = candidate.Record.Charset;
    }
  }
  return i;
}

std::optional<TSearchEnd> TSearchRun::TestBatch(const TArea& area, std::vector<TCandidate>& batch) {
  for (TCandidate& candidate : batch) {
    if (stop_.stop_requested()) return TSearchEnd::Stopped;
    if (candidate.Mail ? !request_.MatchesMessage(*candidate.Mail, today_) : !request_.IsActive()) continue;
    const TMailHeader& r = candidate.Record;
    events_.Hit({area.Name(), candidate.Index, KeyOf(r), r.DateWritten, r.Has(MailStatus::WrittenUtc),
                 DecodeCharset(r.FromName.View(), r.Charset), DecodeCharset(r.ToName.View(), r.Charset),
                 DecodeCharset(r.Subject.View(), r.Charset)});
    if (++hits_ == options_.Limit) return TSearchEnd::LimitReached;
  }
  return std::nullopt;
}

TSearchEnd TSearchRun::Search(TArea& area, int position) {
  TSearchProgress progress{TSearchAreaState::Skipped, &area, position, 0, 0, {}};
  if (area.Type() == AreaType::Separator) {
    Report(progress);
    return TSearchEnd::Finished;
  }
  defaultCharset_ = static_cast<uint8_t>(area.Settings().DefaultEncoding);
  last_.reset();
  TOpenArea open(area);
  if (!open) {
    progress.State = TSearchAreaState::Failed;
    progress.Error = "the index cannot be read";
    Report(progress);
    return TSearchEnd::Finished;
  }
  int next = 0;
  for (;;) {
    if (stop_.stop_requested()) return TSearchEnd::Stopped;
    if (next == 0) {
      progress.State = TSearchAreaState::Locking;
      Report(progress);
    }
    std::vector<TCandidate> batch;
    {
      if (!area.LockWaitSharedAfterWriters(stop_, options_.LockDeadline)) {
        if (stop_.stop_requested()) return TSearchEnd::Stopped;
        progress.State = TSearchAreaState::Busy;
        Report(progress);
        return TSearchEnd::Finished;
      }
      TAreaLockGuard hold(area, std::adopt_lock);
      next = ReadBatch(area, Resume(area, next), batch);
      progress.Done = next;
      progress.Count = area.Count();
    }
    if (const std::optional<TSearchEnd> end = TestBatch(area, batch)) return *end;
    if (next >= progress.Count) break;
    progress.State = TSearchAreaState::Searching;
    Report(progress);
  }
  progress.State = TSearchAreaState::Finished;
  Report(progress);
  return TSearchEnd::Finished;
}
}  // namespace

TSearchEnd SearchAreas(std::span<TArea* const> areas, const TSearchRequest& request, const TSearchOptions& options,
                       std::stop_token stop, const TSearchEvents& events) {
  if (!request.IsActive()) return TSearchEnd::Finished;
  TSearchRun run(request, options, std::move(stop), events);
  for (size_t i = 0; i < areas.size(); ++i) {
    const TSearchEnd end = run.Search(*areas[i], static_cast<int>(i));
    if (end != TSearchEnd::Finished) return end;
  }
  return TSearchEnd::Finished;
}
