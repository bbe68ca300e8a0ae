/*
 * Loads, saves and searches the address book and its groups in the configuration store. Loading a
 * group or the group list replaces its contents between BeginUpdate and EndUpdate. It returns
 * false when the key has no Count, so that TContacts can fall back to the older key. Saving writes
 * the numbered subkeys from 1 upward and writes Count last.
 */
#include "automation/AddressBook.h"

#include "automation/StoredText.h"
#include "core/WinRegistry.h"
#include "msgbase/text/TextCase.h"

namespace {

// Text that fails to parse gives the all-zero address, which means none, rather than a partly
// filled address.
TFidoAddr StoredAddress(const TWinRegistry& store, const std::string& key, const std::string& name) {
  TFidoAddr address;
  if (!StrToAddr(store.ReadString(key, name, ""), address)) return TFidoAddr{};
  return address;
}

TFriend LoadFriend(const TWinRegistry& store, const std::string& key) {
  // The form is chosen for each contact on its own: a stored WName means the W-prefixed names,
  // otherwise the older names are read.
  const bool wide = store.ValueExists(key, "WName");
  const std::string w = wide ? "W" : "";
  TFriend f;
  f.Name = ReadStoredText(store, key, w + "Name", u"?");
  f.EMail = ReadStoredText(store, key, w + "EMail", u"");
  f.Address = StoredAddress(store, key, w + "Address");
  // Only the lines that are stored: a damaged count makes no empty lines.
  const int32_t notes = store.ReadInteger(key, w + "CommentCount", 0);
  // For example, a CommentCount of 5 with only Comment1 and Comment2 stored gives two notes.
  for (int32_t i = 1; i <= notes && store.ValueExists(key, w + "Comment" + std::to_string(i)); ++i)
    f.Notes.push_back(ReadStoredText(store, key, w + "Comment" + std::to_string(i), u"?"));
  return f;
}

void SaveFriend(const TFriend& f, TWinRegistry& store, const std::string& key) {
  store.WriteWideString(key, "WName", f.Name);
  store.WriteWideString(key, "WEMail", f.EMail);
  store.WriteString(key, "WAddress", AddrToStr(f.Address));
  store.WriteInteger(key, "WCommentCount", static_cast<int32_t>(f.Notes.size()));
  for (size_t i = 0; i < f.Notes.size(); ++i) store.WriteWideString(key, "WComment" + std::to_string(i + 1), f.Notes[i]);
}

}  // namespace

void TGroup::AddFriend(const TFriend& contact) { Add(contact.Name, std::make_unique<TFriend>(contact)); }

// Both names are uppercased before they are compared, so "jon doe" matches "Jon Doe" when the
// address is the same; the address must match exactly.
bool TGroup::Knows(const std::u16string& name, const TFidoAddr& address) const {
  const std::u16string wanted = UpperText(name);
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Address == address && UpperText(Name(i)) == wanted) return true;
  return false;
}

bool TGroup::AddUnlessKnown(const TFriend& contact) {
  if (Knows(contact.Name, contact.Address)) return false;
  AddFriend(contact);
  return true;
}

void TGroup::Replace(int i, const TFriend& contact) {
  BeginUpdate();
  *Item(i) = contact;
  SetName(i, contact.Name);
  Change();
  EndUpdate();
}

bool TGroup::Load(const TWinRegistry& store, const std::string& key) {
  if (!store.ValueExists(key, "Count")) return false;
  BeginUpdate();
  Clear();
  const int32_t count = store.ReadCount(key, "Address");
  for (int32_t n = 1; n <= count; ++n) AddFriend(LoadFriend(store, key + "\\Address" + std::to_string(n)));
  EndUpdate();
  return true;
}

void TGroup::Save(TWinRegistry& store, const std::string& key) const {
  for (int i = 0; i < Count(); ++i) SaveFriend(*Item(i), store, key + "\\Address" + std::to_string(i + 1));
  store.WriteInteger(key, "Count", Count());
}

bool TGroupList::Load(const TWinRegistry& store, const std::string& key) {
  if (!store.ValueExists(key, "Count")) return false;
  BeginUpdate();
  Clear();
  const int32_t count = store.ReadCount(key, "Group");
  for (int32_t n = 1; n <= count; ++n) {
    const std::string groupKey = key + "\\Group" + std::to_string(n);
    auto group = std::make_unique<TGroup>();
    // The group's own Load result is ignored, so a group subkey without a Count is added empty
    // under its stored name.
    group->Load(store, groupKey);
    Add(ReadStoredText(store, groupKey, "Name", u"?"), std::move(group));
  }
  EndUpdate();
  return true;
}

void TGroupList::Save(TWinRegistry& store, const std::string& key) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string groupKey = key + "\\Group" + std::to_string(i + 1);
    Item(i)->Save(store, groupKey);
    store.WriteWideString(groupKey, "Name", Name(i));
  }
  store.WriteInteger(key, "Count", Count());
}

TGroup& TGroupList::Obtain(const std::u16string& name) {
  if (TGroup* group = Find(name)) return *group;
  return Emplace(name);
}

void TContacts::Load(const TWinRegistry& store) {
  // Each list falls back to its older key only when its W key has no Count.
  if (!Book.Load(store, "AddressbookW")) Book.Load(store, "Addressbook");
  if (!Groups.Load(store, "GroupsW")) Groups.Load(store, "Groups");
}

void TContacts::Save(TWinRegistry& store) const {
  // Both keys are deleted before writing, so that contacts or groups beyond the new counts are not
  // left behind as stale subkeys.
  store.DeleteKey("AddressbookW");
  store.DeleteKey("GroupsW");
  Book.Save(store, "AddressbookW");
  Groups.Save(store, "GroupsW");
}
