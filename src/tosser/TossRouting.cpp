#include "tosser/TossRouting.h"

TRoute RouteByTag(const TRouteFacts& facts) {
  if (facts.Listed) return TRoute::TagArea;
  if (facts.Unprotected)
    return facts.OnUnprotected == TUnprotectedArea::ToOwnArea ? TRoute::UnprotectedArea : TRoute::Bad;
  return facts.OnNewArea == TNewAreaAction::ToBad || facts.Uplink < 0 ? TRoute::Bad : TRoute::NewArea;
}

TRoute RouteDuplicate(const TRouteFacts& facts, TRoute byTag) {
  if (!facts.Duplicate) return byTag;
  switch (facts.Dupes) {
    case TDupeAction::ToDupes: return TRoute::Dupes;
    case TDupeAction::Delete: return TRoute::Drop;
    case TDupeAction::Keep: break;
  }
  return byTag;
}
