/*
 * Build fills the table that Find then probes along the same slot sequence.
 */
#include "msgbase/storage/MsgIdHash.h"

void TMsgIdHash::Build(std::span<const TMailHeader> records) {
  recordCount_ = static_cast<uint32_t>(records.size());
  slots_.assign(2 * records.size(), Slot{});
  for (size_t i = 0; i < records.size(); ++i) {
    uint32_t key = records[i].MsgIdKey;
    if (key == 0) continue;
    size_t s = Start(key);
    while (slots_[s].Index != -1) s = (s + 1) % slots_.size();
    slots_[s] = Slot{key, static_cast<int32_t>(i)};
  }
}

int TMsgIdHash::Find(uint32_t key) const {
  // An empty table would make Start divide by zero; at most half the slots are filled, so probing
  // always ends at an empty one.
  if (key == 0 || recordCount_ == 0) return -1;
  for (size_t s = Start(key);; s = (s + 1) % slots_.size()) {
    if (slots_[s].Index == -1) return -1;
    if (slots_[s].Key == key) return slots_[s].Index;
  }
}
