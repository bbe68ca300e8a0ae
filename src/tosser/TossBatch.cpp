#include "tosser/TossBatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/Log.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

namespace {
// Storing an area mostly waits for the disk, so two areas are stored side by side.
constexpr size_t StoreThreads = 2;
}  // namespace

int StoredCount(const TArea& area) {
  try {
    return area.StoredCount();
  } catch (const EHarbinet& e) {
    LogError("Area " + area.Name() + ": " + e.what());
    return 0;
  }
}

void TTossBatch::Add(TArea& area, std::unique_ptr<TMail> mail) {
  bytes_ += mail->Bytes().size() + sizeof(TMail);
  pending_[&area].push_back(std::move(mail));
}

std::vector<TArea*> TTossBatch::Areas(const TAreaList& list) const {
  std::vector<TArea*> areas;
  for (int i = 0; i < list.Count() && areas.size() < pending_.size(); ++i) {
    TArea* area = list.Item(i);
    if (area->Type() != AreaType::Separator && pending_.contains(area)) areas.push_back(area);
  }
  return areas;
}

void TTossBatch::Store(const std::vector<TArea*>& areas, const std::function<void(TArea&, const TOutcome&)>& done) {
  struct TSlot {
    bool Done = false;
    TOutcome Outcome;
  };
  std::vector<TSlot> slots(areas.size());
  std::mutex slotMutex;
  std::condition_variable slotDone;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < areas.size(); i = next++) {
      TOutcome outcome = StoreArea(*areas[i], pending_.find(areas[i])->second, begun_.contains(areas[i]));
      std::lock_guard lock(slotMutex);
      slots[i] = {true, outcome};
      slotDone.notify_all();
    }
  };
  {
    std::vector<std::jthread> workers;
    for (size_t w = 0; w < std::min(StoreThreads, areas.size()); ++w) workers.emplace_back(worker);
    for (size_t i = 0; i < areas.size(); ++i) {
      TOutcome outcome;
      {
        std::unique_lock lock(slotMutex);
        slotDone.wait(lock, [&] { return slots[i].Done; });
        outcome = slots[i].Outcome;
      }
      done(*areas[i], outcome);
    }
  }
  begun_.insert(areas.begin(), areas.end());
  pending_.clear();
  bytes_ = 0;
}

TTossBatch::TOutcome TTossBatch::StoreArea(TArea& area, std::vector<std::unique_ptr<TMail>>& mails,
                                           bool continueImport) const {
  TOutcome outcome;
  TAreaLockGuard lock(area, true, lockDeadline_);
  if (!lock.OwnsLock()) {
    LogError("Area " + area.Name() + ": still in use after " + std::to_string(lockDeadline_.count()) +
             " ms; its new messages stay in the inbound");
    mails.clear();
    return outcome;
  }
  try {
    const int before = StoredCount(area);
    for (std::unique_ptr<TMail>& mail : mails) area.AddMessage(std::move(mail));
    mails.clear();
    outcome.Stored = area.Flush(true, continueImport);
    outcome.Taken = static_cast<size_t>(std::max(0, StoredCount(area) - before));
  } catch (const std::exception& e) {
    LogError("Area " + area.Name() + ": " + e.what());
    outcome.Stored = false;
  }
  // What was not stored stays in its file in the inbound; nothing of it may
  // be stored later from the queue.
  if (!outcome.Stored) area.DiscardQueue();
  return outcome;
}
