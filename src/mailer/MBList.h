#pragma once
// The mailboxes in the user's order, named by their names. The list owns its
// mailboxes.
//
// Positions. Uplinks keep the position of their mailbox in this list. Every
// move or delete is reported through OnItemMoved / OnItemDeleted after it
// happened, so that holders of positions can follow it (the owner of both
// lists connects these to TLinkList::MailboxMoved / MailboxDeleted).
#include <functional>
#include <memory>
#include <string>

#include "core/PositionedPubLst.h"
#include "mailer/MailBox.h"

class TWinRegistry;

class TMBList : public TPositionedPubLst<TMailBox> {
public:
  // The program's list keys: current form, and the legacy form read when
  // the current one has no Count.
  static constexpr const char* ListKey = "MailboxesW";
  static constexpr const char* LegacyListKey = "Mailboxes";

  int AddMailBox(std::unique_ptr<TMailBox> box);
  // When `key` has a Count, replaces the list with the mailboxes stored
  // under key\Mailbox1 ... and returns true; otherwise leaves it alone.
  bool Load(const TWinRegistry& store, const std::string& key, bool wide);
  // The program's list: the current key, else the legacy one.
  void LoadConfigured(const TWinRegistry& store);
  // Writes key\Mailbox1 ..., then Count, and removes items a longer list
  // left behind.
  void Save(TWinRegistry& store, const std::string& key) const;
};
