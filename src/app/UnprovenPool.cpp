#include "app/UnprovenPool.h"

#include <algorithm>

TUnprovenPool::TId TUnprovenPool::Add(const std::string& address, std::function<void()> drop) {
  std::function<void()> dropped;
  TId id = 0;
  {
    std::lock_guard lock(mutex_);
    if (!callers_.empty() && callers_.size() >= capacity_) {
      const auto victim = Victim();
      dropped = std::move(victim->second.Drop);
      if (--perAddress_[victim->second.Address] == 0) perAddress_.erase(victim->second.Address);
      callers_.erase(victim);
    }
    id = next_++;
    callers_.emplace(id, TCaller{address, std::move(drop)});
    ++perAddress_[address];
  }
  if (dropped) dropped();
  return id;
}

bool TUnprovenPool::Leave(TId id) {
  std::lock_guard lock(mutex_);
  const auto found = callers_.find(id);
  if (found == callers_.end()) return false;
  if (--perAddress_[found->second.Address] == 0) perAddress_.erase(found->second.Address);
  callers_.erase(found);
  return true;
}

size_t TUnprovenPool::Size() {
  std::lock_guard lock(mutex_);
  return callers_.size();
}

std::map<TUnprovenPool::TId, TUnprovenPool::TCaller>::iterator TUnprovenPool::Victim() {
  size_t most = 0;
  for (const auto& [address, count] : perAddress_) most = std::max(most, count);
  auto it = callers_.begin();
  while (perAddress_.at(it->second.Address) != most) ++it;
  return it;
}
