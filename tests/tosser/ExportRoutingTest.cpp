// Which uplink carries a waiting message, with which packet addresses and
// password, and what stays unrouted.
#include <gtest/gtest.h>

#include "tosser/ExportRouting.h"

namespace {

// Two networks, zone 2 and zone 21, each with a boss and one own address; Friend is a point whose
// node is FriendNode.
const TFidoAddr Boss{2, 240, 5853, 0}, Me{2, 240, 5853, 1};
const TFidoAddr OtherBoss{21, 1, 100, 0}, OtherMe{21, 1, 100, 3};
const TFidoAddr Friend{2, 5020, 1, 7}, FriendNode{2, 5020, 1, 0};

TEST(ExportRouting, EachWaitingMessageHasOneWay) {
  const std::vector<TExportUplink> uplinks = {
      {u"inactive", Boss, Me, "old", false},
      {u"fido", Boss, Me, "pkt", true},
      {u"other", OtherBoss, OtherMe, "net21", true},
      {u"same own address", FriendNode, Me, "friend", true},
  };
  using enum TExportWay;
  struct TCase {
    const char* Name;
    TWaitingMail Mail;
    TExportWay Way;
    int Uplink;
    TFidoAddr Origin, Destination;
    std::string Password;
  };
  // Uplink numbers index the list above, counting from 0. Uplink 0 has the same addresses as
  // uplink 1 but is inactive, so netmail from Me goes through uplink 1. Crash mail to a point goes
  // to the point's node and takes the password of the uplink whose boss and own address match.
  // From OtherMe to Boss no uplink matches, so the password is empty.
  const TCase cases[] = {
      {"echomail through its active area uplink", {true, 1, false, Me, {}}, Echomail, 1, Me, Boss, "pkt"},
      {"echomail of an inactive area uplink", {true, 0, false, Me, {}}, Unrouted, -1, {}, {}, ""},
      {"echomail of an area without uplink", {true, -1, false, Me, {}}, Unrouted, -1, {}, {}, ""},
      {"echomail of an uplink past the list", {true, 4, false, Me, {}}, Unrouted, -1, {}, {}, ""},
      {"echomail from another own address", {true, 1, false, OtherMe, {}}, Unrouted, -1, {}, {}, ""},
      {"echomail marked crash", {true, 1, true, Me, Friend}, Unrouted, -1, {}, {}, ""},
      {"netmail through the first active own address", {false, -1, false, Me, Friend}, Netmail, 1, Me, Boss, "pkt"},
      {"netmail of the second network", {false, -1, false, OtherMe, Friend}, Netmail, 2, OtherMe, OtherBoss, "net21"},
      {"netmail from no own address", {false, -1, false, Friend, Me}, Unrouted, -1, {}, {}, ""},
      {"crash to a point goes to its node", {false, -1, true, Me, Friend}, Crash, -1, Me, FriendNode, "friend"},
      {"crash to the boss", {false, -1, true, Me, Boss}, Crash, -1, Me, Boss, "pkt"},
      {"crash from another own address has no password", {false, -1, true, OtherMe, Boss}, Crash, -1, OtherMe, Boss,
       ""},
  };
  for (const TCase& c : cases) {
    const TExportRoute route = ExportRoute(uplinks, c.Mail);
    EXPECT_EQ(route.Way, c.Way) << c.Name;
    EXPECT_EQ(route.Uplink, c.Uplink) << c.Name;
    // An unrouted message has only its way and uplink (-1) checked.
    if (c.Way == Unrouted) continue;
    EXPECT_EQ(route.PacketOrigin, c.Origin) << c.Name;
    EXPECT_EQ(route.PacketDestination, c.Destination) << c.Name;
    EXPECT_EQ(route.Password, c.Password) << c.Name;
  }
}

// With the only uplink inactive, echomail and netmail both stay unrouted, while crash mail still
// goes out, with no password.
TEST(ExportRouting, NoActiveUplinkLeavesOnlyCrashMail) {
  const std::vector<TExportUplink> uplinks = {{u"fido", Boss, Me, "pkt", false}};
  EXPECT_EQ(ExportRoute(uplinks, {true, 0, false, Me, {}}).Way, TExportWay::Unrouted);
  EXPECT_EQ(ExportRoute(uplinks, {false, -1, false, Me, Boss}).Way, TExportWay::Unrouted);
  const TExportRoute crash = ExportRoute(uplinks, {false, -1, true, Me, Boss});
  EXPECT_EQ(crash.Way, TExportWay::Crash);
  EXPECT_EQ(crash.Password, "");  // an inactive uplink gives no password
}

}  // namespace
