#pragma once
// The messages of an import that wait to be stored, per target area. The
// import stores the batch whenever it is full and at its end, so its memory stays bounded however much the inbound holds, and
// each area's files are opened once per batch.
//
// Used by the import thread alone; Store runs the areas on worker threads
// of its own and returns when every area is done.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TArea;
class TAreaList;
class TMail;

class TTossBatch {
public:
  // `limit`: bytes of messages (stored bytes and header) that fill the
  // batch; `lockDeadline`: how long an area's store waits for the area's
  // exclusive lock (then its messages stay in their files for the next
  // import).
  TTossBatch(size_t limit, std::chrono::milliseconds lockDeadline) : limit_(limit), lockDeadline_(lockDeadline) {}

  struct TOutcome {
    bool Stored = false;  // every message was appended
    size_t Taken = 0;     // messages the area's record count grew by
  };

  void Add(TArea& area, std::unique_ptr<TMail> mail);
  bool Full() const { return bytes_ >= limit_; }
  bool Empty() const { return pending_.empty(); }

  // The areas with waiting messages, in the order of `list`.
  std::vector<TArea*> Areas(const TAreaList& list) const;
  // Stores the messages of `areas`, each area under its exclusive lock, a
  // few areas side by side. `done` runs on the calling thread for every
  // area in the order of `areas`, as soon as that area and all before it
  // are done. What an area could not store is dropped from its queue (it
  // stays in its file in the inbound). Afterwards the batch is empty.
  void Store(const std::vector<TArea*>& areas, const std::function<void(TArea&, const TOutcome&)>& done);

private:
  TOutcome StoreArea(TArea& area, std::vector<std::unique_ptr<TMail>>& mails, bool continueImport) const;

  size_t limit_;
  std::chrono::milliseconds lockDeadline_;
  std::unordered_map<TArea*, std::vector<std::unique_ptr<TMail>>> pending_;
  size_t bytes_ = 0;
  // Areas an earlier batch of this import stored into: later batches
  // continue the import there instead of beginning a new one.
  std::unordered_set<const TArea*> begun_;
};

// TArea::StoredCount, 0 (logged) when the index header cannot be read.
int StoredCount(const TArea& area);
