// The pool of callers that have not logged in: a full pool drops the
// oldest caller of the address with the most callers for a new one, so a
// flood from a few addresses pushes out its own callers and a lone one
// (the uplink) stays; a caller that left is never dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/UnprovenPool.h"

namespace {
// Fills a pool of `capacity` with callers from `addresses` in order, then
// adds one from `newcomer`: the callers dropped, by their place in order.
std::vector<size_t> Dropped(size_t capacity, const std::vector<std::string>& addresses, const std::string& newcomer) {
  TUnprovenPool pool(capacity);
  std::vector<size_t> dropped;
  for (size_t i = 0; i < addresses.size(); ++i) pool.Add(addresses[i], [&dropped, i] { dropped.push_back(i); });
  pool.Add(newcomer, [] {});
  return dropped;
}
}  // namespace

TEST(UnprovenPool, AFullPoolDropsTheOldestCallerOfTheAddressWithTheMost) {
  const struct {
    const char* what;
    size_t capacity;
    std::vector<std::string> addresses;
    std::string newcomer;
    std::vector<size_t> dropped;
  } cases[] = {
      {"room left", 4, {"a", "b", "c"}, "d", {}},
      {"one address has the most", 4, {"uplink", "x", "x", "y"}, "z", {1}},
      {"the flooder's own oldest", 3, {"uplink", "x", "x"}, "x", {1}},
      {"equal counts: the oldest", 3, {"a", "b", "c"}, "d", {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Dropped(c.capacity, c.addresses, c.newcomer), c.dropped) << c.what;
}

TEST(UnprovenPool, ACallerThatLeftIsNeverDropped) {
  TUnprovenPool pool(2);
  bool firstDropped = false, secondDropped = false;
  const TUnprovenPool::TId first = pool.Add("a", [&] { firstDropped = true; });
  pool.Add("b", [&] { secondDropped = true; });
  EXPECT_TRUE(pool.Leave(first));
  pool.Add("c", [] {});
  EXPECT_FALSE(firstDropped);
  EXPECT_FALSE(secondDropped) << "the pool had room again";
  const TUnprovenPool::TId fourth = pool.Add("d", [] {});
  EXPECT_TRUE(secondDropped);
  EXPECT_EQ(pool.Size(), 2u);
  EXPECT_TRUE(pool.Leave(fourth));
  EXPECT_FALSE(pool.Leave(fourth)) << "left once";
}
