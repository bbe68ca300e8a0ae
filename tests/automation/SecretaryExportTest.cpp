// The export filters as the export applies them: a filter taking a message's
// Unsent flag keeps it out of the packet, copies wait for their area or are
// reported, and address-book changes run on the owner's thread.
#include <gtest/gtest.h>

#include <thread>

#include "automation/AddressBook.h"
#include "automation/MailSample.h"
#include "automation/Secretary.h"
#include "core/AtomicFile.h"
#include "tosser/ExportFixture.h"

using namespace automationtest;
using namespace exporttest;

namespace {

TFilter SubjectFilter(std::u16string name, std::u16string subject) {
  TFilter f;
  f.Name = std::move(name);
  f.ApplySubj = true;
  f.Subj = std::move(subject);
  return f;
}

class SecretaryExport : public TExportFixture {
protected:
  SecretaryExport() { filters_ = &secretary_; }

  // Whether a message of `area` has `subject`.
  bool Holds(const std::string& area, const std::string& subject) {
    for (const TMailHeader& e : Entries(area))
      if (e.Subject.Str() == subject) return true;
    return false;
  }

  TFilterList filters;
  TContacts contacts;
  TTwoUplinks uplinks;
  TSecretary secretary_{filters, contacts, uplinks, nullptr};
};

TEST_F(SecretaryExport, AFilterTakingUnsentKeepsTheMessageOutOfThePacket) {
  TFilter hold = SubjectFilter(u"Hold", u"draft");
  hold.OrigReset = MailStatus::Unsent;
  hold.OrigSet = MailStatus::Marked;
  filters.AddFilter(hold);
  Echo("FIDO.OTHER", 1);
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "Draft one");
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "ready");
  Write("FIDO.OTHER", OtherPoint, {}, "a draft too");

  auto run = Export();
  EXPECT_TRUE(run->Succeeded());
  EXPECT_EQ(run->Counters().NetMail, 1);
  EXPECT_EQ(run->Counters().EchoMail, 0);
  const std::vector<fs::path> packets = ListedPackets(Flow("139c0412.flo"));
  ASSERT_EQ(packets.size(), 1u);
  const std::vector<TMailHeader> packed = Read(packets[0]);
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].Subject.Str(), "ready");
  // The echomail area's only message stayed back: no packet for its uplink.
  EXPECT_FALSE(fs::exists(Flow("007b01c8.flo")));
  // The flags the filter changed are stored, so the message stays back for good.
  const TMailHeader held = Entries("NETMAIL")[0];
  EXPECT_FALSE(held.Has(MailStatus::Unsent));
  EXPECT_FALSE(held.Has(MailStatus::Sent));
  EXPECT_TRUE(held.Has(MailStatus::Marked));
  EXPECT_EQ(areas_.FindByName("NETMAIL")->Counters().UnsentCount, 0);
  EXPECT_TRUE(view_.Mentions("Filter \"Hold\": 2 Treffer"));

  // Hits count each run from zero.
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "draft three");
  EXPECT_EQ(Export()->Counters().All(), 0);
  EXPECT_TRUE(view_.Mentions("Filter \"Hold\": 1 Treffer"));
}

TEST_F(SecretaryExport, CopiesGoIntoNewBusyOrTheExportedAreaAfterItsPass) {
  TFilter archive = SubjectFilter(u"Archive", u"keep");
  archive.DoCopy = true;
  archive.CopyArea = u"ARCHIV";
  archive.CopyReset = MailStatus::Unsent;
  TFilter self = SubjectFilter(u"Self", u"keep");
  self.DoCopy = true;
  self.CopyArea = u"NETMAIL";
  self.CopyReset = MailStatus::Unsent;
  filters.AddFilter(archive);
  filters.AddFilter(self);
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "keep me");
  int saves = 0;
  saveConfiguration_ = [&saves] { ++saves; };

  auto run = Export();
  EXPECT_TRUE(run->Succeeded());
  EXPECT_EQ(saves, 1) << "the area the filter made is written with the configuration at once";
  EXPECT_EQ(run->Counters().NetMail, 1);
  TArea* made = areas_.FindByName("ARCHIV");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Type(), AreaType::Internal);
  EXPECT_TRUE(view_.Mentions("Neue Area ARCHIV angelegt"));
  EXPECT_GE(view_.OwnerCalls, 1);
  EXPECT_TRUE(Holds("ARCHIV", "keep me"));
  const std::vector<TMailHeader> netmail = Entries("NETMAIL");
  ASSERT_EQ(netmail.size(), 2u);
  EXPECT_TRUE(netmail[0].Has(MailStatus::Sent));
  EXPECT_FALSE(netmail[1].Has(MailStatus::Unsent));

  // Busy for a while: the copy waits for the area.
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "keep two");
  config_.CopyLockDeadline = std::chrono::seconds(20);
  made->LockWait(true);
  std::jthread release([made] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    made->Unlock();
  });
  EXPECT_TRUE(Export()->Succeeded());
  release.join();
  EXPECT_TRUE(Holds("ARCHIV", "keep two"));
}

TEST_F(SecretaryExport, ACopyWhoseAreaStaysBusyIsReportedAndTheRunFails) {
  TFilter archive = SubjectFilter(u"Archive", u"keep");
  archive.DoCopy = true;
  archive.CopyArea = u"ARCHIV";
  filters.AddFilter(archive);
  TArea& busy = *areas_.AddAreaSilently("ARCHIV", "ARCHIV", AreaType::Internal, -1);
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "keep me");
  config_.CopyLockDeadline = std::chrono::milliseconds(50);
  TAreaLockGuard held(busy, true);

  auto run = Export();
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(run->Counters().NetMail, 1);  // the message itself left
  EXPECT_TRUE(view_.Mentions("Die Area ARCHIV ist belegt"));
  EXPECT_TRUE(view_.Mentions("Die Kopie der Mail von \"Test Point\" (Betreff \"keep me\") konnte nicht in ARCHIV "
                             "abgelegt werden."));
}

TEST_F(SecretaryExport, AddressBookChangesRunOnTheOwnersThread) {
  TFilter add = SubjectFilter(u"Add", u"hello");
  add.DoAdd = true;
  add.List = u"Written to";
  filters.AddFilter(add);
  Write("NETMAIL", Point, {2, 5020, 1, 0}, "hello");
  saveConfiguration_ = [] { throw EIoError("Cannot write", "harbinet.conf", ENOSPC); };
  auto run = Export();
  // The group change is kept for the program; that it could not be written
  // now fails the run with the reason.
  EXPECT_FALSE(run->Succeeded());
  EXPECT_TRUE(view_.Mentions("Die Konfiguration mit den Areas der Filter konnte nicht gespeichert werden"));
  EXPECT_EQ(view_.OwnerCalls, 2) << "the change and the save";
  const TGroup* group = contacts.Groups.Find(u"Written to");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  EXPECT_EQ(group->Item(0)->Name, u"Test Point");
}

}  // namespace
