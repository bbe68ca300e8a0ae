#include "app/PlaceholderUplink.h"

bool IsPlaceholderUplink(const TNetLink& link) {
  const auto placeholder = TLinkList::NewDefaultLink();
  return link.UplinkAddress == placeholder->UplinkAddress && link.SysopAddress == placeholder->SysopAddress &&
         link.Password.empty() && link.Session.empty() && link.AreaFix.empty() && link.FileScan.empty();
}

bool HasOnlyPlaceholderUplink(const TLinkList& links) {
  return links.Count() == 1 && IsPlaceholderUplink(*links.Item(0));
}

void ReplacePlaceholderUplink(TLinkList& links, TAreaList& areas, const TNetLink& added) {
  // Appended behind the placeholder: the placeholder is at 0, `added` at 1.
  if (links.Count() != 2 || links.Item(1) != &added || !IsPlaceholderUplink(*links.Item(0))) return;
  for (int i = 0; i < areas.Count(); ++i) {
    TArea& area = *areas.Item(i);
    TAreaSettings settings = area.Settings();
    if (settings.Uplink != 0) continue;
    settings.Uplink = 1;
    areas.ChangeSettings(area, settings);
  }
  TAreaSettings prototype = areas.Prototype().Settings;
  if (prototype.Uplink == 0) {
    prototype.Uplink = 1;
    areas.SetPrototypeSettings(prototype);
  }
  links.Delete(0);
}
