#pragma once
// Which uplink carries one waiting message of the export, with which packet
// addresses and password, as one pure rule. The export's passes send by it
// and its report of unsent mail names what it leaves unrouted, so the
// report never disagrees with what was sent.
// - Echomail goes through its area's uplink when that uplink is active and
//   its own address is the message's sender address; echomail marked Crash
//   has no way (crash mail goes to a node directly, echomail never does).
// - Netmail without Crash goes through the first active uplink whose own
//   address is the message's sender address.
// - Crash netmail goes straight to its destination node (the point dropped)
//   from its sender address, with the packet password of the first active
//   uplink of exactly that node and own address, else without one.
// Everything else stays unrouted.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FidoAddr.h"

// What the export needs of one uplink, copied when the run is set up.
struct TExportUplink {
  std::u16string Name;
  TFidoAddr UplinkAddress;
  TFidoAddr OwnAddress;
  std::string Password;  // packet password
  bool Active = true;
};

// One waiting message as the rule sees it.
struct TWaitingMail {
  bool Echomail = false;   // in an echomail area, else in a netmail area
  int32_t AreaUplink = -1; // the echomail area's uplink position
  bool Crash = false;
  TFidoAddr Origin, Destination;
};

enum class TExportWay { Echomail, Netmail, Crash, Unrouted };

struct TExportRoute {
  TExportWay Way = TExportWay::Unrouted;
  int Uplink = -1;  // the carrying uplink's position; -1 for crash and unrouted mail
  TFidoAddr PacketOrigin, PacketDestination;
  std::string Password;
};

TExportRoute ExportRoute(const std::vector<TExportUplink>& uplinks, const TWaitingMail& mail);
// The position of an echomail area's uplink when it names one that is
// active; -1 otherwise.
int ActiveAreaUplink(const std::vector<TExportUplink>& uplinks, int32_t areaUplink);
