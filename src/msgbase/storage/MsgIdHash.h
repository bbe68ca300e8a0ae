#pragma once
// Finds the record whose MSGID key equals a REPLY key, for the thread view.
// An open-addressing table of 2 x N slots: a key starts at slot
// 2 x (key mod N) and takes the next free slot, wrapping at the end. Records
// are entered in index order, so of several records with one key the lowest
// index is found. Key 0 means "no MSGID" and is never found.
#include <cstdint>
#include <span>
#include <vector>

#include "msgbase/model/MailHeader.h"

class TMsgIdHash {
public:
  void Build(std::span<const TMailHeader> records);
  // Index of the first record with `key`, or -1.
  int Find(uint32_t key) const;

private:
  struct Slot {
    uint32_t Key = 0;
    int32_t Index = -1;  // -1: empty
  };
  size_t Start(uint32_t key) const { return 2 * (key % recordCount_); }

  uint32_t recordCount_ = 0;
  std::vector<Slot> slots_;
};
