#pragma once
// The address book: contacts (TFriend) in named lists (TGroup). The address
// book itself is one group; the group list (TGroupList) holds the further
// groups, the mailing lists of auto-send jobs and of the filters.
//
// Stored form: a group under its key as "Count" and the subkeys "Address" +
// n, each with "WName", "WEMail", "WAddress", "WCommentCount" and
// "WComment" + i (the older "Name", "EMail", "Address", "CommentCount",
// "Comment" + i are read when "WName" is missing); the group list as
// "Count" and the subkeys "Group" + n, each a group with its "Name". A
// contact without a stored or readable address has none (all zero).
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "core/OwnedPubLst.h"

class TWinRegistry;

struct TFriend {
  std::u16string Name;
  std::u16string EMail;
  TFidoAddr Address;  // all zero: none
  std::vector<std::u16string> Notes;
  friend bool operator==(const TFriend&, const TFriend&) = default;
};

// Contacts under their names; finding by name ignores case.
class TGroup : public TOwnedPubLst<TFriend> {
public:
  void AddFriend(const TFriend& contact);
  // Whether a contact called `name` (case ignored) has `address`.
  bool Knows(const std::u16string& name, const TFidoAddr& address) const;
  // Adds `contact` unless Knows its name and address; true when it was added.
  bool AddUnlessKnown(const TFriend& contact);
  // Gives contact `i` the values of `contact`, its item its name, and tells
  // the change once (also when only the notes changed).
  void Replace(int i, const TFriend& contact);
  // Reads the contacts when `key` has "Count"; false (and unchanged) otherwise.
  bool Load(const TWinRegistry& store, const std::string& key);
  void Save(TWinRegistry& store, const std::string& key) const;
};

class TGroupList : public TOwnedPubLst<TGroup> {
public:
  bool Load(const TWinRegistry& store, const std::string& key);
  void Save(TWinRegistry& store, const std::string& key) const;
  // The group named `name`, made (empty) when there is none.
  TGroup& Obtain(const std::u16string& name);
};

// The address book and the groups of one run, loaded from "AddressbookW"
// and "GroupsW" (or the older "Addressbook" and "Groups") and saved under
// the first two.
struct TContacts {
  TGroup Book;
  TGroupList Groups;
  void Load(const TWinRegistry& store);
  void Save(TWinRegistry& store) const;
};
