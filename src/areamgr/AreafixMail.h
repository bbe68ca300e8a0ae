#pragma once
// Requests to the uplinks' robots (AreaFix for echo areas, FileScan for
// file areas): one netmail per uplink from the user's name and address on
// that uplink to the robot's name at the uplink's address, the robot
// password as its subject, the lines "+NAME", "-NAME", further robot
// commands as the user wrote them, and "%LIST", with a
// PID kludge and no tear, origin or SEEN-BY line, stored in NETMAIL as the
// user's unsent mail so that the next scan sends it.
//
// Guarantees:
// - Orders count as sent (TAreaManager::Ordered) only after every netmail
//   of the request is stored; a missing or busy NETMAIL or a failed write
//   leaves every order pending.
// - The local echo areas of newly ordered echo areas are created after the
//   netmails are stored; file names come from the area list's safe, unique
//   naming.
// - The password travels only in the netmail; no result, log line or text
//   made here carries it.
#include <string>
#include <vector>

#include "areamgr/AreaManager.h"

class TAreaList;
class TLinkList;

enum class TRequestStatus {
  Queued,
  NothingToSend,  // no pending change (SendChanges) or no active uplink (RequestLists)
  NoNetmail,      // there is no NETMAIL area
  NetmailInUse,   // NETMAIL is locked by another activity
  StoreFailed,    // NETMAIL could not be written
};

struct TRequestResult {
  TRequestStatus Status = TRequestStatus::NothingToSend;
  std::vector<int> Uplinks;                // positions of the uplinks that got a netmail
  std::vector<std::string> CreatedAreas;  // local echo areas created
  std::string ListsNotStored;             // why the stored lists could not be written; empty when they were
};

// A robot's request for one uplink.
struct TRobotRequest {
  int Uplink = 0;
  std::vector<TAreaOrder> Orders;
  bool List = false;                  // ends with "%LIST"
  std::vector<std::string> Commands;  // robot commands ("%QUERY", ...) as written, after the orders
};

// The text lines of a request: "+NAME"/"-NAME" in order, the commands, then
// "%LIST".
std::vector<std::u16string> RequestLines(const TRobotRequest& request);

// Stores one netmail per request; on success marks the orders sent in the
// manager, creates the local areas of new echo orders and stores the lists.
TRequestResult QueueRequests(TAreaManager& manager, const TLinkList& links, TAreaList& areas,
                             const std::vector<TRobotRequest>& requests);
// The pending changes of every uplink, active or not, that has any.
TRequestResult SendChanges(TAreaManager& manager, const TLinkList& links, TAreaList& areas);
// "%LIST" to every active uplink.
TRequestResult RequestLists(TAreaManager& manager, const TLinkList& links, TAreaList& areas);
