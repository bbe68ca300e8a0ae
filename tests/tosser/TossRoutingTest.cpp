// Where one message goes, by its tag, the packet's uplink and duplicates.
#include <gtest/gtest.h>

#include "tosser/TossRouting.h"

namespace {

TEST(TossRouting, TagUplinkAndDuplicateDecideTheTarget) {
  struct TCase {
    bool Listed;
    int Uplink;
    TNewAreaAction OnNewArea;
    bool Duplicate;
    TDupeAction Dupes;
    TRoute Expected;
  };
  constexpr TNewAreaAction Create = TNewAreaAction::Create, ToBad = TNewAreaAction::ToBad;
  constexpr TDupeAction ToDupes = TDupeAction::ToDupes, Delete = TDupeAction::Delete, Keep = TDupeAction::Keep;
  const TCase cases[] = {
      {true, -1, Create, false, ToDupes, TRoute::TagArea},  {true, -1, ToBad, false, ToDupes, TRoute::TagArea},
      {false, 0, Create, false, ToDupes, TRoute::NewArea},  {false, 3, Create, false, ToDupes, TRoute::NewArea},
      {false, -1, Create, false, ToDupes, TRoute::Bad},     {false, 0, ToBad, false, ToDupes, TRoute::Bad},
      {true, -1, Create, true, ToDupes, TRoute::Dupes},     {true, -1, Create, true, Delete, TRoute::Drop},
      {true, -1, Create, true, Keep, TRoute::TagArea},      {false, 0, Create, true, ToDupes, TRoute::Dupes},
      {false, 0, Create, true, Keep, TRoute::NewArea},      {false, -1, Create, true, Delete, TRoute::Drop},
      {false, -1, Create, true, Keep, TRoute::Bad},
  };
  for (const TCase& c : cases) {
    TRouteFacts facts{c.Listed, c.Uplink, c.OnNewArea, c.Duplicate, c.Dupes};
    EXPECT_EQ(RouteDuplicate(facts, RouteByTag(facts)), c.Expected)
        << "listed " << c.Listed << " uplink " << c.Uplink << " onNewArea " << static_cast<int>(c.OnNewArea) << " duplicate "
        << c.Duplicate << " dupes " << static_cast<int>(c.Dupes);
  }
}

}  // namespace
