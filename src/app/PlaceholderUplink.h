#pragma once
// The uplink a profile gets when none is stored (TLinkList::
// EnsureDefaultUplink) only holds the place: its addresses are examples and
// it has no passwords. A profile whose only uplink is still that placeholder
// has no uplink of its own yet; the first uplink the user makes replaces it.
#include "areamgr/LinkList.h"
#include "msgbase/storage/AreaList.h"

// The uplink is the placeholder as made: its example addresses, no password.
bool IsPlaceholderUplink(const TNetLink& link);
// The list holds just the placeholder.
bool HasOnlyPlaceholderUplink(const TLinkList& links);
// After `added` was appended to a list that held just the placeholder: the
// areas (and the prototype) that refer to the placeholder refer to `added`,
// and the placeholder is removed, so `added` takes its position. Anything
// else leaves the lists as they are. The uplink list's OnItemDeleted must
// reach the area list (TSettingsModel connects them).
void ReplacePlaceholderUplink(TLinkList& links, TAreaList& areas, const TNetLink& added);
