#include "tosser/TossRouting.h"

TRoute RouteByTag(const TRouteFacts& facts) {
  if (facts.Listed) return TRoute::TagArea;
  return facts.OnNewArea == 1 || facts.Uplink < 0 ? TRoute::Bad : TRoute::NewArea;
}

TRoute RouteDuplicate(const TRouteFacts& facts, TRoute byTag) {
  if (!facts.Duplicate) return byTag;
  if (facts.Dupes == 0) return TRoute::Dupes;
  return facts.Dupes == 1 ? TRoute::Drop : byTag;
}
