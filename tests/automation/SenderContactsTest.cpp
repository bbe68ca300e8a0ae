// Adding the senders of messages to the address book: known senders (that
// name, case ignored, with that address) are skipped, also a second message
// of a sender added in the same run; a namesake at another address is a new
// contact; the name is read in the message's character set.
#include <gtest/gtest.h>

#include "MailSample.h"
#include "automation/SenderContacts.h"
#include "msgbase/model/Mail.h"

namespace {
using namespace automationtest;

TEST(SenderContacts, SkipsSendersKnownWithThatAddressAndAddsTheOthersInOneChange) {
  TGroup book;
  book.AddFriend({u"Ann Sender", u"", {2, 5020, 1, 0}, {}});
  int changes = 0;
  book.AddObserver([&](TPubLst&) { ++changes; });

  std::vector<std::unique_ptr<TMail>> mails;
  mails.push_back(MakeMail({.From = u"ANN SENDER"}));                                   // known (case ignored)
  mails.push_back(MakeMail({.From = u"Ann Sender", .Orig = {2, 5020, 2, 0}}));          // a namesake elsewhere
  mails.push_back(MakeMail({.From = u"Bob", .Subject = u"Termine", .Orig = {21, 1, 5, 0}}));
  mails.push_back(MakeMail({.From = u"Bob", .Orig = {21, 1, 5, 0}}));                   // added just before
  mails.push_back(MakeMail({.From = u"Ann Sender", .Orig = {2, 5020, 2, 0}}));          // the namesake again

  EXPECT_EQ(AddSenders(book, mails, "FIDO.GER", meIBMPC), 2);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(book.Count(), 3);
  EXPECT_EQ(book.Item(1)->Address, (TFidoAddr{2, 5020, 2, 0}));
  const TFriend& bob = *book.Item(2);
  EXPECT_EQ(book.Name(2), u"Bob");
  EXPECT_EQ(bob.Address, (TFidoAddr{21, 1, 5, 0}));
  EXPECT_EQ(bob.Notes, std::vector<std::u16string>{
                           u"War Absender einer Nachricht an Test Point um Thema Termine in der Area FIDO.GER."});
  EXPECT_TRUE(bob.EMail.empty());
}

TEST(SenderContacts, ReadsTheNameInTheMessagesCharacterSet) {
  // "Jürgen" stored in code page 437 and in Latin-1, read with Latin-1 as the fallback.
  auto stored = [](uint8_t charset) {
    std::unique_ptr<TMail> mail = MakeMail({.From = u"Jürgen", .Charset = charset});
    return SenderContact(*mail, "NETMAIL", meLatin1).Name;
  };
  EXPECT_EQ(stored(meIBMPC), u"Jürgen");
  EXPECT_EQ(stored(meLatin1), u"Jürgen");
}

TEST(AddressBook, ReplaceRenamesTheItemAndTellsOneChangeAlsoForNotesAlone) {
  TGroup book;
  book.AddFriend({u"Ann", u"", {2, 5020, 1, 0}, {}});
  int changes = 0;
  book.AddObserver([&](TPubLst&) { ++changes; });
  TFriend changed = *book.Item(0);
  changed.Notes = {u"note"};
  book.Replace(0, changed);
  EXPECT_EQ(changes, 1);
  changed.Name = u"Anna";
  changed.Address = {};
  book.Replace(0, changed);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(book.Name(0), u"Anna");
  EXPECT_EQ(*book.Item(0), changed);
}
}  // namespace
