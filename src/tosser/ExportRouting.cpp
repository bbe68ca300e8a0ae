/*
 * Chooses how a waiting message leaves. Echomail goes only through its area's active uplink.
 * Netmail goes through the first active uplink whose own address is the message's origin. Crash
 * netmail goes straight to the destination's node, with a password taken from a matching uplink
 * when there is one. An empty route is returned when no case applies.
 */
#include "tosser/ExportRouting.h"

namespace {
TExportRoute Through(const std::vector<TExportUplink>& uplinks, int position, TExportWay way) {
  const TExportUplink& uplink = uplinks[static_cast<size_t>(position)];
  return {way, position, uplink.OwnAddress, uplink.UplinkAddress, uplink.Password};
}
}  // namespace

// A negative index, one past the list, or one naming an inactive uplink gives -1.
int ActiveAreaUplink(const std::vector<TExportUplink>& uplinks, int32_t areaUplink) {
  const bool active = areaUplink >= 0 && static_cast<size_t>(areaUplink) < uplinks.size() &&
                      uplinks[static_cast<size_t>(areaUplink)].Active;
  return active ? areaUplink : -1;
}

TExportRoute ExportRoute(const std::vector<TExportUplink>& uplinks, const TWaitingMail& mail) {
  if (mail.Echomail) {
    const int up = ActiveAreaUplink(uplinks, mail.AreaUplink);
    // Crash echomail gets no route, and neither does a message whose origin differs from the
    // uplink's own address.
    if (mail.Crash || up < 0 || uplinks[static_cast<size_t>(up)].OwnAddress != mail.Origin) return {};
    return Through(uplinks, up, TExportWay::Echomail);
  }
  if (!mail.Crash) {
    for (size_t i = 0; i < uplinks.size(); ++i)
      if (uplinks[i].Active && uplinks[i].OwnAddress == mail.Origin)
        return Through(uplinks, static_cast<int>(i), TExportWay::Netmail);
    return {};
  }
  TFidoAddr node = mail.Destination;
  // The point is cleared so crash mail to a point goes to its node, and an uplink matches on the
  // node address alone.
  node.Point = 0;
  TExportRoute route{TExportWay::Crash, -1, mail.Origin, node, {}};
  for (const TExportUplink& uplink : uplinks)
    if (uplink.Active && uplink.UplinkAddress == node && uplink.OwnAddress == mail.Origin) {
      route.Password = uplink.Password;
      break;
    }
  return route;
}
