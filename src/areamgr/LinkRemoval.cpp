/*
 * Lists the echomail areas an uplink feeds, detaches an area from its uplink, and deletes an
 * uplink only once UplinkEchoAreas finds no area still fed by it.
 */
#include "areamgr/LinkRemoval.h"

#include "areamgr/LinkList.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaList.h"

std::vector<TArea*> UplinkEchoAreas(const TAreaList& areas, const TLinkList& links, const TNetLink& link) {
  std::vector<TArea*> fed;
  // Areas store their uplink's list position rather than a pointer, so the position is found
  // first; an uplink not in the list feeds nothing.
  const int index = links.IndexOfObject(&link);
  if (index < 0) return fed;
  for (int i = 0; i < areas.Count(); ++i) {
    TArea* area = areas.Item(i);
    const TAreaSettings settings = area->Settings();
    if (settings.Type == AreaType::Echomail && settings.Uplink == index) fed.push_back(area);
  }
  return fed;
}

void KeepWithoutUplink(TAreaList& areas, TArea& area) {
  TAreaSettings settings = area.Settings();
  settings.Uplink = -1;
  areas.ChangeSettings(area, settings);
}

bool RemoveUnusedLink(TLinkList& links, const TAreaList& areas, TNetLink& link) {
  const int index = links.IndexOfObject(&link);
  if (index < 0 || !UplinkEchoAreas(areas, links, link).empty()) return false;
  LogInfo("Uplink " + Utf16ToUtf8(link.Name) + " removed");
  links.Delete(index);
  return true;
}
