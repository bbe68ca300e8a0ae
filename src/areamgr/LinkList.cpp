/*
 * Extends the uplink list with mailbox bookkeeping, address lookups and storage. When mailboxes
 * move or are deleted, each uplink's mailbox position is kept in step; -1 is written for an uplink
 * left without one. Load and Save keep items under numbered keys from 1, with a Count value under
 * ListKey.
 */
#include "areamgr/LinkList.h"

#include <array>

#include "core/MsgLangRes.h"
#include "core/WinRegistry.h"

namespace {
// A new uplink is named in the language spoken when it is made; from then on
// its name is the user's data.
const TMsgText Texts[] = {{"MSG_NewLink", u"<Neue Verbindung>"}};
const TsmlMsgLangRes Messages("TLinkList", Texts);

// E.g. n = 3 gives listKey, a backslash, ItemPrefix and "3".
std::string ItemKey(const std::string& listKey, int n) {
  return listKey + "\\" + TLinkList::ItemPrefix + std::to_string(n);
}

// How many leading numbers (zone, net, node, point) of two addresses agree.
int AgreeingParts(TFidoAddr a, TFidoAddr b) {
  // Counting stops at the first mismatch: 2:5020/1.0 and 2:5020/7.0 agree in 2, while 2:1/3.4 and
  // 2:9/3.4 agree in 1.
  const std::array<bool, 4> same{a.Zone == b.Zone, a.Net == b.Net, a.Node == b.Node, a.Point == b.Point};
  int n = 0;
  while (n < 4 && same[n])
    ++n;
  return n;
}

}  // namespace

int TLinkList::AddLink(std::unique_ptr<TNetLink> link) {
  // The name is copied first because the order of argument evaluation is unspecified, so
  // link->Name could otherwise be read after the move.
  const std::u16string name = link->Name;
  return Add(name, std::move(link));
}

void TLinkList::MailboxMoved(int from, int to) {
  for (int i = 0; i < Count(); ++i) {
    int& mailbox = Item(i)->Mailbox;
    if (mailbox == from)
      mailbox = to;
    else if (mailbox == to)
      mailbox = from;
  }
}

void TLinkList::MailboxDeleted(int index) {
  for (int i = 0; i < Count(); ++i) {
    int& mailbox = Item(i)->Mailbox;
    if (mailbox == index)
      mailbox = -1;
    else if (mailbox > index)
      --mailbox;
  }
}

// E.g. count 2 resets mailboxes 2 and above to -1.
void TLinkList::ForgetMailboxesFrom(int count) {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Mailbox >= count)
      Item(i)->Mailbox = -1;
}

TNetLink* TLinkList::FirstActive() const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Active)
      return Item(i);
  return nullptr;
}

// Returns the first match in list order; with activeOnly false, inactive uplinks match too.
TNetLink* TLinkList::FindByAddresses(TFidoAddr uplink, TFidoAddr own, bool activeOnly) const {
  for (int i = 0; i < Count(); ++i) {
    TNetLink* link = Item(i);
    if (link->UplinkAddress == uplink && link->SysopAddress == own && (link->Active || !activeOnly))
      return link;
  }
  return nullptr;
}

TNetLink* TLinkList::FindByUplinkAddress(TFidoAddr uplink, bool activeOnly) const {
  for (int i = 0; i < Count(); ++i) {
    TNetLink* link = Item(i);
    if (link->UplinkAddress == uplink && (link->Active || !activeOnly))
      return link;
  }
  return nullptr;
}

int TLinkList::PositionOfPacketOrigin(TFidoAddr origin) const {
  for (int i = 0; i < Count(); ++i) {
    const TFidoAddr& boss = Item(i)->UplinkAddress;
    // Only net and node must match, the zone only when the origin gives one, and the point never:
    // origin 0:5020/1 matches an uplink at 2:5020/1.
    if (boss.Net == origin.Net && boss.Node == origin.Node && (origin.Zone == 0 || boss.Zone == origin.Zone)) return i;
  }
  return -1;
}

TNetLink* TLinkList::BestMatch(TFidoAddr address) const {
  // The tiers are "agrees in the first n numbers" for n = 4 down to 0; the
  // first active uplink of the highest tier reached wins.
  TNetLink* best = nullptr;
  int bestParts = -1;
  for (int i = 0; i < Count(); ++i) {
    TNetLink* link = Item(i);
    if (!link->Active)
      continue;
    const int parts = AgreeingParts(link->SysopAddress, address);
    // Strict greater keeps the first of equal tiers; as 0 parts still beat -1, null comes back
    // only when no uplink is active.
    if (parts > bestParts) {
      best = link;
      bestParts = parts;
    }
  }
  return best;
}

void TLinkList::Load(const TWinRegistry& store) {
  // A Count value under ListKey selects the wide format; otherwise items are read from
  // LegacyListKey.
  const bool wide = store.ValueExists(ListKey, "Count");
  const std::string listKey = wide ? ListKey : LegacyListKey;
  BeginUpdate();
  Clear();
  const int count = store.ReadCount(listKey, ItemPrefix);
  for (int n = 1; n <= count; ++n) {
    auto link = std::make_unique<TNetLink>();
    link->Load(store, ItemKey(listKey, n), wide);
    AddLink(std::move(link));
  }
  EndUpdate();
}

void TLinkList::Save(TWinRegistry& store) const {
  for (int i = 0; i < Count(); ++i)
    Item(i)->Save(store, ItemKey(ListKey, i + 1));
  store.WriteInteger(ListKey, "Count", Count());
  // Removing items above Count keeps a shorter list from leaving old items behind.
  store.RemoveItemsAbove(ListKey, ItemPrefix, Count());
}

std::unique_ptr<TNetLink> TLinkList::NewDefaultLink() {
  auto link = std::make_unique<TNetLink>();
  link->Name = Messages.Msg("MSG_NewLink");
  link->UplinkAddress = TFidoAddr{2, 3, 4, 0};
  link->SysopAddress = TFidoAddr{2, 3, 4, 5};
  return link;
}

void TLinkList::EnsureDefaultUplink() {
  if (Count() == 0)
    AddLink(NewDefaultLink());
}
