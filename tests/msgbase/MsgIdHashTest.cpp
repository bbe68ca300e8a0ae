/*
 * Checks the map from a record's MsgIdKey to its index: Build takes the records, Find returns an
 * index or -1, including colliding keys, duplicates and an index with no records.
 */
#include "msgbase/storage/MsgIdHash.h"

#include <gtest/gtest.h>

namespace {
// Record i gets the i-th key; all other header fields are left default.
std::vector<TMailHeader> WithKeys(std::initializer_list<uint32_t> keys) {
  std::vector<TMailHeader> records;
  for (uint32_t key : keys) {
    records.emplace_back();
    records.back().MsgIdKey = key;
  }
  return records;
}
}  // namespace

TEST(MsgIdHash, CollidingKeysProbeForwardAndWrap) {
  // N = 3, six slots: 2, 5 and 8 all start at slot 4; 8 wraps to slot 0.
  TMsgIdHash hash;
  hash.Build(WithKeys({2, 5, 8}));
  EXPECT_EQ(hash.Find(2), 0);
  EXPECT_EQ(hash.Find(5), 1);
  EXPECT_EQ(hash.Find(8), 2);
  EXPECT_EQ(hash.Find(11), -1);
  EXPECT_EQ(hash.Find(3), -1);
}

TEST(MsgIdHash, EmptyAndKeylessIndexesFindNothing) {
  TMsgIdHash hash;
  EXPECT_EQ(hash.Find(1), -1);
  hash.Build({});
  EXPECT_EQ(hash.Find(1), -1);
  hash.Build(WithKeys({0, 0}));
  EXPECT_EQ(hash.Find(0), -1);
  EXPECT_EQ(hash.Find(2), -1);
}

TEST(MsgIdHash, AllOnesKeyIsAKeyLikeAnyOther) {
  TMsgIdHash hash;
  hash.Build(WithKeys({0xFFFFFFFF, 0xFFFFFFFF, 7}));
  // For a duplicated key Find gives the first record, index 0.
  EXPECT_EQ(hash.Find(0xFFFFFFFF), 0);
  EXPECT_EQ(hash.Find(7), 2);
}
