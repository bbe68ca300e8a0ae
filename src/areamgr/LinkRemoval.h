#pragma once
// Removing an uplink together with what refers to it. An uplink is removed
// only when no echomail area is fed by it any more; the areas are first
// either kept without an uplink or deleted (AreaRemoval). The area list
// learns of the removal through the uplink list's OnItemDeleted (connected
// by the owner of both lists), which moves every later uplink position down
// and leaves any other area that named this uplink without one.
#include <vector>

class TArea;
class TAreaList;
class TLinkList;
class TNetLink;

// The echomail areas whose uplink is `link`, in list order.
std::vector<TArea*> UplinkEchoAreas(const TAreaList& areas, const TLinkList& links, const TNetLink& link);
// The area is kept, with no uplink.
void KeepWithoutUplink(TAreaList& areas, TArea& area);
// Removes and frees `link` (its properties window closes) when no echomail
// area refers to it; false, and nothing changed, when one does.
bool RemoveUnusedLink(TLinkList& links, const TAreaList& areas, TNetLink& link);
