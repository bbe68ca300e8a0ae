/*
 * Tests turning an area manager's pending orders into netmails to the uplinks' robots, and sending
 * list requests. SendChanges writes one netmail per uplink that has changes into the message
 * base's NETMAIL area. It creates an echo area for each newly wanted area and clears what is
 * pending. When NETMAIL is locked or missing, nothing is written and the orders stay pending.
 * RequestLists asks only active uplinks for their lists, using the file robot's name and subject
 * for the file manager.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "areamgr/AreafixMail.h"
#include "areamgr/LinkList.h"
#include "core/WinRegistry.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

namespace {

namespace fs = std::filesystem;

// The sysop address is the uplink's own address with point 7; it becomes the sending address of
// the netmail, and the AreaFix and FileScan values become the subjects.
std::unique_ptr<TNetLink> Link(const char16_t* name, TFidoAddr uplink, bool active) {
  auto link = std::make_unique<TNetLink>();
  link->Name = name;
  link->Sysop = u"Anna Point";
  link->UplinkAddress = uplink;
  link->SysopAddress = {uplink.Zone, uplink.Net, uplink.Node, 7};
  link->AreaFix = "secret-af";
  link->FileScan = "secret-fs";
  link->Active = active;
  return link;
}

// Uplinks "Hub" 2:5020/1042 (active) and "Old" 2:5020/1 (inactive), a
// message base with NETMAIL and an echo manager over both.
class AreafixMailTest : public ::testing::Test {
protected:
  void SetUp() override {
    links.AddLink(Link(u"Hub", {2, 5020, 1042, 0}, true));
    links.AddLink(Link(u"Old", {2, 5020, 1, 0}, false));
    TWinRegistry store;
    // Loads the message base from the temporary directory; it supplies the NETMAIL area that
    // Netmail() looks up.
    areas.Load(store, dir / "", links.Count(), 2);
    echo.LoadLists(dir);
    files.LoadLists(dir);
    echo.Merge(0, {{"A/B", u""}, {"A.B", u""}, {"C.D", u""}});
    echo.Merge(1, {{"OLD.ECHO", u""}});
  }
  // Closes every area of the base before the fixture's members are destroyed.
  void TearDown() override { areas.CloseAll(); }

  TArea& Netmail() { return *areas.FindByName("NETMAIL"); }

  // The stored netmails: (to name, subject, text, status).
  std::vector<std::unique_ptr<TMail>> Stored() {
    std::vector<std::unique_ptr<TMail>> mails;
    // Keeps NETMAIL open while its messages are read by index.
    TOpenArea open(Netmail());
    for (int i = 0; i < Netmail().Count(); ++i) mails.push_back(Netmail().ReadMessage(i));
    return mails;
  }

  TTempDir temp;
  const fs::path dir = temp.Path();
  TLinkList links;
  TAreaList areas;
  TAreaManager echo{TAreaKind::Echo, links};
  TAreaManager files{TAreaKind::File, links};
};

TEST(RequestLines, OrdersThenList) {
  // Adds are written with '+' and removals with '-', in the given order, then "%LIST" is appended
  // when a list is asked for.
  EXPECT_EQ(RequestLines({0, {{"A.B", true}, {"C.D", false}}, true, {}}),
            (std::vector<std::u16string>{u"+A.B", u"-C.D", u"%LIST"}));
  EXPECT_EQ(RequestLines({0, {}, true, {}}), (std::vector<std::u16string>{u"%LIST"}));
}

TEST_F(AreafixMailTest, SendChangesWritesOneNetmailPerUplinkAndCreatesAreas) {
  echo.SetWanted(*echo.Find("A/B", 0), true);
  echo.SetWanted(*echo.Find("A.B", 0), true);
  echo.Ordered(0, {{"C.D", true}});
  // C.D is ordered and then no longer wanted, so it is sent as a removal.
  echo.SetWanted(*echo.Find("C.D", 0), false);
  echo.SetWanted(*echo.Find("OLD.ECHO", 1), true);  // an inactive uplink with changes gets one too

  // result.Uplinks lists the indices of the uplinks that got a netmail, inactive ones included
  // when they have changes.
  const TRequestResult result = SendChanges(echo, links, areas);
  ASSERT_EQ(result.Status, TRequestStatus::Queued);
  EXPECT_EQ(result.Uplinks, (std::vector<int>{0, 1}));
  EXPECT_FALSE(echo.HasPendingChanges());
  EXPECT_TRUE(result.ListsNotStored.empty());

  const auto mails = Stored();
  ASSERT_EQ(mails.size(), 2u);
  const TMail& hub = *mails[0];
  EXPECT_EQ(hub.StoredToName(), "AreaFix");
  EXPECT_EQ(hub.StoredFromName(), "Anna Point");
  EXPECT_EQ(hub.StoredSubject(), "secret-af");
  EXPECT_EQ(hub.Header.DestAddr, (TFidoAddr{2, 5020, 1042, 0}));
  EXPECT_EQ(hub.Header.OrigAddr, (TFidoAddr{2, 5020, 1042, 7}));
  EXPECT_EQ(hub.Header.Status & (MailStatus::Own | MailStatus::Unsent), MailStatus::Own | MailStatus::Unsent);
  // The lines are sorted by name bytes, and '.' comes before '/', so "+A.B" precedes "+A/B".
  EXPECT_EQ(hub.TextLines(true), (std::vector<std::u16string>{u"+A.B", u"+A/B", u"-C.D"}));
  // The netmail carries a PID kludge but has no tear line and no origin line.
  EXPECT_NE(hub.Text().find("\x01PID:"), std::string_view::npos);
  EXPECT_EQ(hub.Text().find("---"), std::string_view::npos);
  EXPECT_EQ(hub.Text().find("Origin"), std::string_view::npos);
  EXPECT_EQ(mails[1]->TextLines(true), (std::vector<std::u16string>{u"+OLD.ECHO"}));

  // "A/B" and "A.B" both get areas, with different safe file names.
  EXPECT_EQ(result.CreatedAreas, (std::vector<std::string>{"A.B", "A/B", "OLD.ECHO"}));
  const TArea* slash = areas.FindByName("A/B");
  const TArea* dot = areas.FindByName("A.B");
  ASSERT_TRUE(slash && dot);
  EXPECT_EQ(slash->Type(), AreaType::Echomail);
  // Both areas live directly in the base directory under distinct file names, so the slash in
  // "A/B" does not become a subdirectory.
  EXPECT_NE(slash->BasePath(), dot->BasePath());
  EXPECT_EQ(slash->BasePath().parent_path(), dir);

  // Nothing left to send: no netmail.
  EXPECT_EQ(SendChanges(echo, links, areas).Status, TRequestStatus::NothingToSend);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(AreafixMailTest, OrdersStayPendingWhenNetmailIsBusyOrMissing) {
  echo.SetWanted(*echo.Find("C.D", 0), true);
  {
    // The lock is held only inside this block, so that Stored() can open NETMAIL afterwards.
    TAreaLockGuard lock(Netmail(), true);
    EXPECT_EQ(SendChanges(echo, links, areas).Status, TRequestStatus::NetmailInUse);
  }
  EXPECT_TRUE(echo.HasPendingChanges());
  // A refused send creates no areas and leaves the orders pending.
  EXPECT_EQ(areas.FindByName("C.D"), nullptr);
  EXPECT_TRUE(Stored().empty());

  TAreaList empty;
  // A base without a NETMAIL area gives NoNetmail and keeps the orders.
  EXPECT_EQ(SendChanges(echo, links, empty).Status, TRequestStatus::NoNetmail);
  EXPECT_TRUE(echo.HasPendingChanges());
}

TEST_F(AreafixMailTest, ListRequestsGoToActiveUplinksOnlyAndFileScanUsesItsRobot) {
  const TRequestResult result = RequestLists(files, links, areas);
  ASSERT_EQ(result.Status, TRequestStatus::Queued);
  EXPECT_EQ(result.Uplinks, (std::vector<int>{0}));
  const auto mails = Stored();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]->StoredToName(), "FileScan");
  EXPECT_EQ(mails[0]->StoredSubject(), "secret-fs");
  EXPECT_EQ(mails[0]->TextLines(true), (std::vector<std::u16string>{u"%LIST"}));
  // A list request creates no areas.
  EXPECT_TRUE(areas.FindByName("OLD.ECHO") == nullptr);
}

}  // namespace
