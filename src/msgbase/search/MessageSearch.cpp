#include "msgbase/search/MessageSearch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "msgbase/model/Mail.h"
#include "msgbase/search/BodyTextMatcher.h"
#include "msgbase/storage/AreaBodyReader.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"

namespace {
// A record that passed the whole test.
struct TCandidate {
  int Index = 0;
  TMailHeader Record;
};

class TSearchRun {
public:
  TSearchRun(const TSearchRequest& request, const TSearchOptions& options, std::stop_token stop,
             const TSearchEvents& events)
      : request_(request), options_(options), stop_(std::move(stop)), events_(events), today_(TodayLocal()) {
    if (request.ApplyText) text_.emplace(request.Text);
  }

  // Finished when the area is done (or skipped, busy, unreadable).
  TSearchEnd Search(TArea& area, int position);

private:
  void Report(TSearchProgress progress) const {
    if (events_.Progress) events_.Progress(progress);
  }
  // Where to go on after a shared hold was given back: a purge meanwhile
  // may have moved the last record tested; the search resumes behind it.
  int Resume(const TArea& area, int next) const;
  // Tests the records from `next` on, their texts too, and keeps those that
  // pass; returns where the next batch begins (early at a stop). Under the
  // shared lock.
  int ReadBatch(const TArea& area, int next, std::vector<TCandidate>& batch);
  // The text test of record i on its stored bytes. A message that cannot be
  // read is tested as the area hands it out, its replacement message, whose
  // header is tested again.
  bool TextMatches(const TArea& area, TAreaBodyReader& bodies, int i, const TMailHeader& record);
  // The full test of a message read whole, in the record's character set.
  bool MailMatches(std::unique_ptr<TMail> mail, uint8_t charset) const;
  // Whether the area's replacement message passes, read in `charset`.
  bool ReplacementMatches(const TArea& area, uint8_t charset);
  std::optional<TSearchEnd> TestBatch(const TArea& area, const std::vector<TCandidate>& batch);

  const TSearchRequest& request_;
  const TSearchOptions& options_;
  const std::stop_token stop_;
  const TSearchEvents& events_;
  const int64_t today_;
  std::optional<TBodyTextMatcher> text_;
  uint8_t defaultCharset_ = meUnspecified;
  std::optional<TMessageKey> last_;  // of the last record tested in the area
  std::array<int8_t, 256> replacement_{};  // ReplacementMatches per charset in the area; -1: not known yet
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
  std::optional<TAreaBodyReader> bodies;  // opened by the first text read
  size_t bytes = 0;
  int i = next;
  for (; i < end && bytes < options_.BatchBytes && !stop_.stop_requested(); ++i) {
    TMailHeader record = area.GetEntry(i);
    last_ = KeyOf(record);
    if (record.Charset == meUnspecified) record.Charset = defaultCharset_;
    if (!request_.MatchesEntry(record, today_)) continue;
    if (text_) {
      bytes += record.BodyLength;
      if (!bodies) bodies.emplace(area);
      if (!TextMatches(area, *bodies, i, record)) continue;
    }
    batch.push_back({i, std::move(record)});
  }
  return i;
}

bool TSearchRun::TextMatches(const TArea& area, TAreaBodyReader& bodies, int i, const TMailHeader& record) {
  if (const std::optional<std::span<const uint8_t>> stored = bodies.StoredBytes(record)) {
    const std::string_view bytes(reinterpret_cast<const char*>(stored->data()), stored->size());
    try {
      const bool matches = text_->Matches(PackedText(bytes, PackedLayout(bytes)), record.Charset);
      // A block that fails its CRC reads as the replacement message; the
      // CRC is computed only where that would answer otherwise.
      if (matches == ReplacementMatches(area, record.Charset) || bodies.Intact()) return matches;
    } catch (const EBrokenMessage&) {
    }
  }
  return MailMatches(area.ReadMessage(i), record.Charset);
}

bool TSearchRun::MailMatches(std::unique_ptr<TMail> mail, uint8_t charset) const {
  mail->Header.Charset = charset;
  return request_.MatchesMessage(*mail, today_);
}

bool TSearchRun::ReplacementMatches(const TArea& area, uint8_t charset) {
  int8_t& known = replacement_[charset];
  if (known < 0) known = MailMatches(area.ReplacementMail(), charset) ? 1 : 0;
  return known == 1;
}

std::optional<TSearchEnd> TSearchRun::TestBatch(const TArea& area, const std::vector<TCandidate>& batch) {
  for (const TCandidate& candidate : batch) {
    if (stop_.stop_requested()) return TSearchEnd::Stopped;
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
  replacement_.fill(-1);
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
