#pragma once
// The ordered list of all uplinks, named by the uplinks' names, with the
// lookups other parts of the program choose an uplink by. The list owns its
// uplinks.
//
// Positions. Echo areas keep their uplink's position in this list, and each
// uplink keeps the position of its mailbox in the mailbox list. Positions
// stay right this way: every move or delete of an uplink is reported through
// OnItemMoved / OnItemDeleted after it happened, so that the holder of a
// position can follow it; moves and deletes of mailboxes are fed in through
// MailboxMoved / MailboxDeleted, which the owner of both lists connects to
// the mailbox list's callbacks. An uplink whose mailbox is deleted is left
// with no mailbox (-1).
#include <functional>
#include <memory>
#include <string>

#include "areamgr/NetLink.h"
#include "core/PositionedPubLst.h"

class TWinRegistry;

class TLinkList : public TPositionedPubLst<TNetLink> {
public:
  // Store keys: the current list and the legacy one read when the current
  // one has no Count.
  static constexpr const char* ListKey = "UplinksW";
  static constexpr const char* LegacyListKey = "Uplinks";
  static constexpr const char* ItemPrefix = "Uplink";

  // Appends the uplink under its name and takes it over.
  int AddLink(std::unique_ptr<TNetLink> link);
  // Mailbox positions held by the uplinks follow the mailbox list.
  void MailboxMoved(int from, int to);
  void MailboxDeleted(int index);
  // Uplinks pointing at a position >= count get no mailbox (after loading a
  // shorter mailbox list).
  void ForgetMailboxesFrom(int count);

  // Lookups; addresses compare in all four numbers. Null when none fits.
  TNetLink* FirstActive() const;
  TNetLink* FindByAddresses(TFidoAddr uplink, TFidoAddr own, bool activeOnly) const;
  TNetLink* FindByUplinkAddress(TFidoAddr uplink, bool activeOnly) const;
  // Among active uplinks: own address equal in zone, net, node and point;
  // else in zone, net and node; else zone and net; else zone; else the first
  // active uplink.
  TNetLink* BestMatch(TFidoAddr address) const;
  // The position of the first uplink (active or not) a packet from `origin`
  // comes from: the same net and node as its boss, and the same zone unless
  // the packet names none (0); points are not compared. -1 when none.
  int PositionOfPacketOrigin(TFidoAddr origin) const;

  // Replaces the list with the stored uplinks: the current key when it has
  // a Count, else the legacy key.
  void Load(const TWinRegistry& store);
  // Writes the list in its order under the current key, Count last, and
  // removes the items a longer list left behind (they may hold passwords).
  void Save(TWinRegistry& store) const;
  // With no uplink at all, adds "<Neue Verbindung>" (in the current
  // language; 2:3/4, own 2:3/4.5).
  void EnsureDefaultUplink();

  // A fresh uplink as the settings window adds it.
  static std::unique_ptr<TNetLink> NewDefaultLink();
};
