// Where one message goes, by its tag, the packet's uplink and duplicates.
#include <gtest/gtest.h>

#include "tosser/TossRouting.h"

namespace {

TEST(TossRouting, TagUplinkAndDuplicateDecideTheTarget) {
  struct TCase {
    bool Listed;
    int Uplink;
    int OnNewArea;
    bool Duplicate;
    int Dupes;
    TRoute Expected;
  };
  const TCase cases[] = {
      {true, -1, 0, false, 0, TRoute::TagArea},  {true, -1, 1, false, 0, TRoute::TagArea},
      {false, 0, 0, false, 0, TRoute::NewArea},  {false, 3, 0, false, 0, TRoute::NewArea},
      {false, -1, 0, false, 0, TRoute::Bad},     {false, 0, 1, false, 0, TRoute::Bad},
      {true, -1, 0, true, 0, TRoute::Dupes},     {true, -1, 0, true, 1, TRoute::Drop},
      {true, -1, 0, true, 2, TRoute::TagArea},   {false, 0, 0, true, 0, TRoute::Dupes},
      {false, 0, 0, true, 2, TRoute::NewArea},   {false, -1, 0, true, 1, TRoute::Drop},
      {false, -1, 0, true, 2, TRoute::Bad},
  };
  for (const TCase& c : cases) {
    TRouteFacts facts{c.Listed, c.Uplink, c.OnNewArea, c.Duplicate, c.Dupes};
    EXPECT_EQ(RouteDuplicate(facts, RouteByTag(facts)), c.Expected)
        << "listed " << c.Listed << " uplink " << c.Uplink << " onNewArea " << c.OnNewArea << " duplicate "
        << c.Duplicate << " dupes " << c.Dupes;
  }
}

}  // namespace
