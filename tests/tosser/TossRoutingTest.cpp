// Where one message goes, by its tag, the packet's uplink and duplicates.
#include <gtest/gtest.h>

#include "tosser/TossRouting.h"

namespace {

// Each case runs RouteByTag on the facts and hands its route, with the same facts, to
// RouteDuplicate, so a row checks both steps together: an unlisted tag with uplink 0 and Create
// gives NewArea under Keep but Dupes under ToDupes.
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
  // An unlisted tag reaches NewArea here only with an uplink index (0 or 3) and Create; -1 or
  // ToBad send it to Bad. A duplicate under Delete is dropped, listed or not, and Keep leaves the
  // tag's route unchanged.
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

// A stranger's packet naming the uplink makes no area, whatever the user
// chose for new areas; its listed areas and its duplicates go as any mail's.
TEST(TossRouting, MailWithoutAPasswordNeverMakesAnArea) {
  struct TCase {
    bool Listed;
    TUnprotectedArea OnUnprotected;
    bool Duplicate;
    TRoute Expected;
  };
  constexpr TUnprotectedArea ToBad = TUnprotectedArea::ToBad, Own = TUnprotectedArea::ToOwnArea;
  const TCase cases[] = {
      {false, ToBad, false, TRoute::Bad}, {false, Own, false, TRoute::UnprotectedArea},
      {true, ToBad, false, TRoute::TagArea}, {true, Own, false, TRoute::TagArea},
      {false, Own, true, TRoute::Dupes},
  };
  for (const TCase& c : cases) {
    // Fields not set below, such as OnNewArea and Dupes, keep the defaults of TRouteFacts, so the
    // last row's Dupes result rests on the default duplicate action.
    TRouteFacts facts;
    facts.Listed = c.Listed;
    facts.Uplink = 0;  // the packet names the uplink
    facts.Duplicate = c.Duplicate;
    // With Unprotected set, an unlisted tag goes to Bad or UnprotectedArea by OnUnprotected, not
    // to NewArea, although Uplink is 0.
    facts.Unprotected = true;
    facts.OnUnprotected = c.OnUnprotected;
    EXPECT_EQ(RouteDuplicate(facts, RouteByTag(facts)), c.Expected)
        << "listed " << c.Listed << " own area " << (c.OnUnprotected == Own) << " duplicate " << c.Duplicate;
  }
}

}  // namespace
