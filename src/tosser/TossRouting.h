#pragma once
// Where the import sends one message, as pure rules over what is known of
// it; the import then finds or creates the area the route names.
// - A tag of a listed area goes to that area.
// - An unknown tag goes to a new area of the packet's uplink; to BAD when
//   new areas are not wanted or the packet comes from no uplink.
// - Mail from a caller without a password never makes an area, whatever
//   uplink its packet names: an unknown tag goes to BAD or to the area for
//   such mail, as the user chose.
// - A duplicate (seen before in this import or known to the ring) goes to
//   DUPES, is dropped, or stays where it was going, by the dupes setting.
#include "core/SettingChoices.h"

enum class TRoute { TagArea, NewArea, Bad, UnprotectedArea, Dupes, Drop };

struct TRouteFacts {
  bool Listed = false;     // the tag names a listed area
  int Uplink = -1;         // the uplink position of the packet's origin, -1 none
  TNewAreaAction OnNewArea = TNewAreaAction::Create;  // for an unknown tag from an uplink
  bool Duplicate = false;  // seen before
  TDupeAction Dupes = TDupeAction::ToDupes;
  bool Unprotected = false;  // from a caller without a password
  TUnprotectedArea OnUnprotected = TUnprotectedArea::ToBad;  // for its unknown tag
};

// The target by the tag alone: TagArea, NewArea, Bad or UnprotectedArea.
TRoute RouteByTag(const TRouteFacts& facts);
// The final route: a duplicate's route, else `byTag`.
TRoute RouteDuplicate(const TRouteFacts& facts, TRoute byTag);
