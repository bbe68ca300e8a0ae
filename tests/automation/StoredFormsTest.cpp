// The stored forms of the filter lists and the address book.
#include <gtest/gtest.h>

#include "automation/AddressBook.h"
#include "automation/FilterList.h"
#include "core/WinRegistry.h"

// Saves a filter with many fields set plus one default filter, then loads them into a list that
// already held a filter.
TEST(FilterListStore, RoundTripKeepsEveryFieldAndUnicodeTexts) {
  TFilter f;
  f.Name = u"Müller → Archiv";
  f.ApplyOrig = f.WholeOrig = f.DoCopy = f.DoKill = f.DoLaunch = true;
  f.Orig = u"Иван Müller";
  f.CopyArea = u"ARCHIV";
  f.Processor = "/usr/bin/grep \"a b\" %filename";
  f.Type = 3;
  f.OrigSet = 0x0020;
  f.CopyReset = 0x0004;
  TFilterList list;
  list.AddFilter(f);
  list.AddFilter(TFilter{});
  TWinRegistry store;
  list.Save(store, TFilterList::ImportKey);

  TFilterList loaded;
  loaded.AddFilter(TFilter{});
  loaded.Load(store, TFilterList::ImportKey);
  // Load replaces the list: two filters, not the three an append would give.
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(*loaded.Item(0), f);
  EXPECT_EQ(loaded.Name(0), f.Name);

  // A shorter list leaves no filter of the longer one behind.
  loaded.Delete(1);
  loaded.Save(store, TFilterList::ImportKey);
  EXPECT_FALSE(store.KeyExists(std::string(TFilterList::ImportKey) + "\\Filter2"));
}

// Narrow strings written under the list key and a filter subkey are read as 8-bit text and turned
// into the wide names shown.
TEST(FilterListStore, OlderEightBitTextsAreRead) {
  TWinRegistry store;
  const std::string key = std::string(TFilterList::ExportKey);
  store.WriteInteger(key, "Count", 1);
  store.WriteString(key, "Name1", "M\xFCll");
  store.WriteString(key + "\\Filter1", "Orig", "M\xDCLLER");
  TFilterList list;
  list.Load(store, key);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Name(0), u"Müll");
  EXPECT_EQ(list.Item(0)->Orig, u"MÜLLER");
}

TEST(AddressBookStore, OlderFormLoadsAndIsSavedInTheCurrentForm) {
  TWinRegistry store;
  store.WriteInteger("Addressbook", "Count", 2);
  store.WriteString("Addressbook\\Address1", "Name", "J\xFCrgen");
  store.WriteString("Addressbook\\Address1", "EMail", "j@example.org");
  store.WriteString("Addressbook\\Address1", "Address", "2:240/1.5");
  store.WriteInteger("Addressbook\\Address1", "CommentCount", 1);
  store.WriteString("Addressbook\\Address1", "Comment1", "Freund");
  store.WriteString("Addressbook\\Address2", "Name", "Nobody");
  store.WriteString("Addressbook\\Address2", "Address", "not an address");
  TContacts contacts;
  contacts.Load(store);
  // An entry whose address cannot be read is still loaded, not dropped.
  ASSERT_EQ(contacts.Book.Count(), 2);
  const TFriend& first = *contacts.Book.Item(0);
  EXPECT_EQ(first.Name, u"Jürgen");
  EXPECT_EQ(AddrToStr(first.Address), "2:240/1.5");
  EXPECT_EQ(first.Notes, std::vector<std::u16string>{u"Freund"});
  // A missing or unreadable address is none, not a made-up one.
  EXPECT_EQ(contacts.Book.Item(1)->Address, TFidoAddr{});

  contacts.Groups.Obtain(u"Liste").AddFriend(first);
  contacts.Save(store);
  // Saving writes the wide form under AddressbookW, and a second load reads it back along with the
  // group.
  EXPECT_EQ(store.ReadWideString("AddressbookW\\Address1", "WName", u""), u"Jürgen");
  TContacts again;
  again.Load(store);
  ASSERT_EQ(again.Book.Count(), 2);
  EXPECT_EQ(*again.Book.Item(0), first);
  // Group names are found without regard to case.
  ASSERT_NE(again.Groups.Find(u"liste"), nullptr);
  EXPECT_EQ(*again.Groups.Find(u"Liste")->Item(0), first);
}

TEST(AddressBook, ASysopIsAddedOnceForEachAddress) {
  TGroup book;
  const TFriend sysop{u"Anke Roth", u"", {2, 240, 1, 0}, {u"Ist Sysop von Loop BBS"}};
  // A name and address not yet in the book are added, and true is returned.
  EXPECT_TRUE(book.AddUnlessKnown(sysop));
  TFriend sameAgain = sysop;
  sameAgain.Name = u"anke roth";
  EXPECT_FALSE(book.AddUnlessKnown(sameAgain)) << "names are matched without case";
  TFriend moved = sysop;
  moved.Address = {2, 240, 2, 0};
  EXPECT_TRUE(book.AddUnlessKnown(moved)) << "another address is another entry";
  EXPECT_EQ(book.Count(), 2);
}
