/*
 * Builds request netmails to the uplinks' robots and records the orders in an area manager.
 * SendChanges and RequestLists turn the manager's or link list's state into one TRobotRequest per
 * uplink, and both go through QueueRequests. It finds NETMAIL, takes its lock without waiting,
 * adds one message per request and flushes. Only after a successful flush does it call
 * TAreaManager::Ordered, create local echo areas and save the lists; a failed flush drops the
 * queued messages and leaves the manager unchanged.
 */
#include "areamgr/AreafixMail.h"

#include <mutex>

#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

namespace {

// Each byte becomes one UTF-16 unit of the same value, e.g. byte 0xE9 becomes U+00E9.
std::u16string Widen(std::string_view bytes) {
  std::u16string text;
  for (unsigned char c : bytes) text.push_back(c);
  return text;
}

std::unique_ptr<TMail> BuildRequest(const TNetLink& link, TAreaKind kind, const TArea& netmail,
                                    const TRobotRequest& request) {
  const bool echo = kind == TAreaKind::Echo;
  THBMail builder;
  builder.TargetArea = TTargetArea{netmail.Name(), false};
  builder.Status = MailStatus::Own | MailStatus::Unsent;
  builder.FromName = link.Sysop;
  builder.ToName = echo ? link.AFReceiver : link.FSReceiver;
  builder.Subject = Widen(echo ? link.AreaFix : link.FileScan);
  builder.OrigAddr = link.SysopAddress;
  builder.DestAddr = link.UplinkAddress;
  builder.WithOrigin = false;
  builder.WithTear = false;
  builder.WithPid = true;
  builder.WithSeenBy = false;
  builder.Lines = RequestLines(request);
  return builder.Build();
}

}  // namespace

// E.g. orders +FOO and -BAR with List set give "+FOO", "-BAR", "%LIST".
std::vector<std::u16string> RequestLines(const TRobotRequest& request) {
  std::vector<std::u16string> lines;
  for (const TAreaOrder& order : request.Orders) lines.push_back((order.Link ? u"+" : u"-") + AreaNameText(order.Name));
  for (const std::string& command : request.Commands) lines.push_back(AreaNameText(command));
  if (request.List) lines.push_back(u"%LIST");
  return lines;
}

TRequestResult QueueRequests(TAreaManager& manager, const TLinkList& links, TAreaList& areas,
                             const std::vector<TRobotRequest>& requests) {
  TRequestResult result;
  // An empty request list leaves the status NothingToSend and never touches NETMAIL.
  if (requests.empty()) return result;
  TArea* netmail = areas.FindByName("NETMAIL");
  if (netmail == nullptr || netmail->Type() != AreaType::Netmail) {
    result.Status = TRequestStatus::NoNetmail;
    return result;
  }
  {
    // A try-lock: if another activity holds NETMAIL, the call returns NetmailInUse at once instead
    // of blocking.
    TAreaLockGuard lock(*netmail, true, std::try_to_lock);
    if (!lock.OwnsLock()) {
      result.Status = TRequestStatus::NetmailInUse;
      return result;
    }
    for (const TRobotRequest& request : requests)
      netmail->AddMessage(BuildRequest(*links.Item(request.Uplink), manager.Kind(), *netmail, request));
    if (!netmail->Flush(false)) {
      netmail->DiscardQueue();
      result.Status = TRequestStatus::StoreFailed;
      return result;
    }
  }
  // The lock ends with the block above, so the manager and the area list are updated without
  // holding NETMAIL.
  result.Status = TRequestStatus::Queued;
  for (const TRobotRequest& request : requests) {
    result.Uplinks.push_back(request.Uplink);
    // Requests without orders, such as "%LIST" alone, change nothing in the manager.
    if (request.Orders.empty()) continue;
    if (manager.Kind() == TAreaKind::Echo) {
      for (const TAreaOrder& order : request.Orders) {
        // An area is created only for a link order with no local area of that name yet, and it is
        // counted only when AddAreaSilently returns one.
        if (order.Link && areas.FindByName(order.Name) == nullptr &&
            areas.AddAreaSilently(order.Name, order.Name, AreaType::Echomail, request.Uplink) != nullptr)
          result.CreatedAreas.push_back(order.Name);
      }
    }
    manager.Ordered(request.Uplink, request.Orders);
  }
  try {
    manager.SaveLists();
  } catch (const EIoError& error) {
    // A failed save does not undo Queued: the netmails are already stored, so the result only
    // carries the reason.
    result.ListsNotStored = error.what();
  }
  return result;
}

TRequestResult SendChanges(TAreaManager& manager, const TLinkList& links, TAreaList& areas) {
  std::vector<TRobotRequest> requests;
  for (int uplink = 0; uplink < links.Count(); ++uplink) {
    std::vector<TAreaOrder> orders = manager.PendingOrders(uplink);
    // Inactive uplinks are included; with no pending change anywhere, QueueRequests returns
    // NothingToSend.
    if (!orders.empty()) requests.push_back({uplink, std::move(orders), false, {}});
  }
  return QueueRequests(manager, links, areas, requests);
}

TRequestResult RequestLists(TAreaManager& manager, const TLinkList& links, TAreaList& areas) {
  std::vector<TRobotRequest> requests;
  for (int uplink = 0; uplink < links.Count(); ++uplink)
    if (links.Item(uplink)->Active) requests.push_back({uplink, {}, true, {}});
  return QueueRequests(manager, links, areas, requests);
}
