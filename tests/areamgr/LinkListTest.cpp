/*
 * Checks the uplink list: which uplink each lookup picks for an address, the callbacks fired when
 * items move or are deleted, the mailbox indices kept in step with the mailbox list, and storing
 * and loading in the registry. Lists are built with Link, which parses addresses through A, so a
 * mistyped address fails the test at once. Storage tests compare the ExportText of two saves, so
 * any difference in the written keys or values shows. The legacy tests read the older
 * narrow-string key and check that saving writes the current form.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "areamgr/LinkList.h"
#include "core/Log.h"
#include "core/WinRegistry.h"

namespace {

// A failed parse counts as a test failure, but the helper still returns whatever a holds, so the
// test goes on.
TFidoAddr A(const char* text) {
  TFidoAddr a;
  EXPECT_TRUE(StrToAddr(text, a)) << text;
  return a;
}

std::unique_ptr<TNetLink> Link(const char16_t* name, const char* uplink, const char* own, bool active) {
  auto link = std::make_unique<TNetLink>();
  link->Name = name;
  link->UplinkAddress = A(uplink);
  link->SysopAddress = A(own);
  link->Active = active;
  return link;
}

// Reads the named file from the test-data directory in binary mode, so the fixture's bytes reach
// ImportText unchanged.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(HARBINET_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Four uplinks; "C" is inactive and "D" shares its boss with "A".
class LinkListLookups : public ::testing::Test {
protected:
  // The tests rely on this order: A at index 0 and D at index 3 share the uplink address
  // 2:123/456, and C at index 2 is inactive.
  void SetUp() override {
    links.AddLink(Link(u"A", "2:123/456", "2:123/456.1", true));
    links.AddLink(Link(u"B", "21:1/100", "21:1/100.3", true));
    links.AddLink(Link(u"C", "2:5020/1", "2:5020/1.7", false));
    links.AddLink(Link(u"D", "2:123/456", "2:123/456.2", true));
  }
  // Mapping null to "(none)" lets the tables name the no-match result like any uplink.
  std::u16string NameOf(const TNetLink* link) const { return link ? link->Name : u"(none)"; }
  TLinkList links;
};

// BestMatch is expected to try all four numbers, then zone, net and node, then zone and net, then
// zone alone, and last the first active uplink. A tie goes to the earlier uplink, and an inactive
// one is skipped even when it agrees fully, so 2:5020/1.7 falls back to A.
TEST_F(LinkListLookups, BestMatchGoesThroughTheTiers) {
  const struct {
    const char* address;
    const char16_t* expected;
  } cases[] = {
      {"2:123/456.2", u"D"},  // all four numbers
      {"2:123/456.9", u"A"},  // zone, net, node: the first of A and D
      {"2:123/999", u"A"},    // zone and net
      {"21:2/5", u"B"},       // zone
      {"1:1/1", u"A"},        // nothing agrees: the first active uplink
      {"2:5020/1.7", u"A"},   // C agrees fully but is inactive
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameOf(links.BestMatch(A(c.address))), c.expected) << c.address;
}

// With A switched off the fallback moves to B; once every uplink is inactive, both lookups return
// null.
TEST_F(LinkListLookups, InactiveUplinksAreNeverTheFallback) {
  links.Item(0)->Active = false;
  EXPECT_EQ(NameOf(links.BestMatch(A("1:1/1"))), u"B");
  EXPECT_EQ(NameOf(links.FirstActive()), u"B");
  for (int i = 0; i < links.Count(); ++i)
    links.Item(i)->Active = false;
  EXPECT_EQ(links.BestMatch(A("1:1/1")), nullptr);
  EXPECT_EQ(links.FirstActive(), nullptr);
}

// Both addresses must equal those of one uplink, point included, so 2:123/456.5 finds nothing;
// activeOnly decides whether the inactive C can be found.
TEST_F(LinkListLookups, FindByAddresses) {
  const struct {
    const char* uplink;
    const char* own;
    bool activeOnly;
    const char16_t* expected;
  } cases[] = {
      {"2:123/456", "2:123/456.2", true, u"D"},
      {"2:123/456", "2:123/456.1", true, u"A"},
      {"2:5020/1", "2:5020/1.7", true, u"(none)"},
      {"2:5020/1", "2:5020/1.7", false, u"C"},
      {"2:123/456", "2:123/456.5", false, u"(none)"},
      {"2:123/456.0", "21:1/100.3", false, u"(none)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameOf(links.FindByAddresses(A(c.uplink), A(c.own), c.activeOnly)), c.expected)
        << c.uplink << " " << c.own << " " << c.activeOnly;
}

// The first uplink with that address wins, A over D, and a differing point means no match.
TEST_F(LinkListLookups, FindByUplinkAddress) {
  const struct {
    const char* uplink;
    bool activeOnly;
    const char16_t* expected;
  } cases[] = {
      {"2:123/456", true, u"A"},
      {"2:5020/1", true, u"(none)"},
      {"2:5020/1", false, u"C"},
      {"2:123/456.1", false, u"(none)"},  // the point is compared too
      {"21:1/100", true, u"B"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameOf(links.FindByUplinkAddress(A(c.uplink), c.activeOnly)), c.expected)
        << c.uplink << " " << c.activeOnly;
}

// Only zone, net and node are compared, and a zero zone in the origin matches any zone. Inactive
// uplinks count, and -1 means no uplink, so 0:1/100 gives 1 for B.
TEST_F(LinkListLookups, PositionOfPacketOrigin) {
  const struct {
    const char* origin;
    int expected;
  } cases[] = {
      {"2:123/456", 0},       // A, not D with the same boss
      {"2:123/456.9", 0},     // a point of the boss: the point is not compared
      {"0:123/456", 0},       // a packet that names no zone
      {"3:123/456", -1},      // another zone
      {"2:5020/1", 2},        // inactive uplinks count
      {"21:1/101", -1},
      {"0:1/100", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(links.PositionOfPacketOrigin(A(c.origin)), c.expected) << c.origin;
}

// Moves past either end and out-of-range indices are expected to do nothing and fire no callback.
// The rest traces as A,B,C,D; MoveUp(2) gives A,C,B,D and reports 2>1; MoveDown(0) gives C,A,B,D
// and reports 0>1; Delete(1) removes A, leaving C,B,D.
TEST_F(LinkListLookups, MovesAndDeletesAreReported) {
  std::vector<std::string> events;
  links.OnItemMoved = [&](int from, int to) { events.push_back("move " + std::to_string(from) + ">" + std::to_string(to)); };
  links.OnItemDeleted = [&](int i) { events.push_back("delete " + std::to_string(i)); };
  links.MoveUp(0);
  links.MoveDown(3);
  links.MoveUp(4);
  links.Delete(7);
  EXPECT_TRUE(events.empty());
  links.MoveUp(2);
  links.MoveDown(0);
  links.Delete(1);
  EXPECT_EQ(events, (std::vector<std::string>{"move 2>1", "move 0>1", "delete 1"}));
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(links.Name(0), u"C");
  EXPECT_EQ(links.Item(1)->Name, u"B");
  EXPECT_EQ(links.Name(2), u"D");
}

// These calls mirror changes to the mailbox list. MailboxMoved(2,1) swaps the uplinks on 2 and 1.
// MailboxDeleted(1) clears the uplink on 1 and lowers the index above it from 2 to 1.
// ForgetMailboxesFrom(0) clears every index from 0 up.
TEST_F(LinkListLookups, MailboxPositionsFollowTheMailboxList) {
  for (int i = 0; i < 4; ++i)
    links.Item(i)->Mailbox = i - 1;  // -1, 0, 1, 2
  auto positions = [&] {
    std::vector<int> p;
    for (int i = 0; i < links.Count(); ++i)
      p.push_back(links.Item(i)->Mailbox);
    return p;
  };
  links.MailboxMoved(2, 1);
  EXPECT_EQ(positions(), (std::vector<int>{-1, 0, 2, 1}));
  links.MailboxDeleted(1);  // the uplink on the deleted mailbox gets none
  EXPECT_EQ(positions(), (std::vector<int>{-1, 0, 1, -1}));
  links.MailboxDeleted(0);
  EXPECT_EQ(positions(), (std::vector<int>{-1, -1, 0, -1}));
  links.ForgetMailboxesFrom(0);
  EXPECT_EQ(positions(), (std::vector<int>{-1, -1, -1, -1}));
}

// Comparing the exported text of two saves checks that loading and saving again writes every key
// and value unchanged, a non-ASCII name included.
TEST(LinkList, SaveLoadAndReloadAreIdentical) {
  TLinkList links;
  links.AddLink(Link(u"Fidonet", "2:240/2188", "2:240/2188.12", true));
  links.AddLink(Link(u"Othernet \u00e4", "21:1/100", "21:1/100.3", false));
  links.Item(0)->Password = "secret";
  links.Item(1)->AreaFixTitles = {u"Liste", u"Areas"};
  TWinRegistry first;
  links.Save(first);

  TLinkList loaded;
  loaded.Load(first);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Name(1), u"Othernet \u00e4");
  EXPECT_EQ(loaded.Item(0)->Password, "secret");
  EXPECT_FALSE(loaded.Item(1)->Active);
  TWinRegistry second;
  loaded.Save(second);
  EXPECT_EQ(first.ExportText(), second.ExportText());
}

// Saving a shorter list into the same store must lower Count and remove the keys of the dropped
// uplinks, which are numbered from 1, so no value of theirs stays behind.
TEST(LinkList, ShrinkingRemovesTheItemsLeftBehind) {
  TLinkList links;
  for (const char16_t* name : {u"a", u"b", u"c"})
    links.AddLink(Link(name, "2:2/2", "2:2/2.1", true));
  links.Item(2)->Password = "old secret";
  TWinRegistry store;
  links.Save(store);
  links.Delete(2);
  links.Delete(1);
  links.Save(store);
  EXPECT_EQ(store.ReadInteger("UplinksW", "Count", 0), 1);
  EXPECT_FALSE(store.KeyExists("UplinksW\\Uplink2"));
  EXPECT_FALSE(store.KeyExists("UplinksW\\Uplink3"));
  EXPECT_EQ(store.ExportText().find("old secret"), std::string::npos);
}

// Only the current key is read when both keys exist, even though the legacy key claims more
// uplinks.
TEST(LinkList, CurrentFormWinsOverTheLegacyForm) {
  TWinRegistry store;
  store.WriteInteger("UplinksW", "Count", 1);
  store.WriteWideString("UplinksW\\Uplink1", "Name", u"Wide");
  store.WriteInteger("Uplinks", "Count", 2);
  store.WriteString("Uplinks\\Uplink1", "Name", "Narrow");
  TLinkList links;
  links.Load(store);
  ASSERT_EQ(links.Count(), 1);
  EXPECT_EQ(links.Name(0), u"Wide");
}

// Each field of the narrow-string fixture must decode, non-ASCII sysop name and titles included; a
// reload of the store saved afterwards must then save identically to the list it came from.
TEST(LinkList, LegacyFixtureLoadsAndSavesInTheCurrentForm) {
  TWinRegistry store;
  store.ImportText(ReadFixture("legacy-uplinks-mailboxes.reg"));
  TLinkList links;
  links.Load(store);
  ASSERT_EQ(links.Count(), 2);
  const TNetLink& fido = *links.Item(0);
  EXPECT_EQ(links.Name(0), u"Fidonet");
  EXPECT_EQ(fido.Sysop, u"J\u00fcrgen M\u00fcller");
  EXPECT_EQ(AddrToStr(fido.SysopAddress), "2:240/2188.12");
  EXPECT_EQ(fido.Password, "PKTPW");
  EXPECT_EQ(fido.Session, "SESSPW");
  EXPECT_EQ(fido.Mailbox, 1);
  EXPECT_TRUE(fido.UsePacker);
  EXPECT_EQ(fido.Packer, "PKZip");
  EXPECT_EQ(fido.AFSender, u"Allfix");
  EXPECT_EQ(fido.AFDescO, 30);
  EXPECT_EQ(fido.AreaFixTitles, (std::vector<std::u16string>{u"Echo list", u"Gr\u00fc\u00dfe: %LIST"}));
  const TNetLink& other = *links.Item(1);
  EXPECT_FALSE(other.Active);
  EXPECT_EQ(other.FileScan, "FSPW");
  EXPECT_EQ(other.FSNameO, 80);
  EXPECT_EQ(other.FSDescL, -5);
  EXPECT_EQ(other.AFSender, u"AreaFix");

  links.Save(store);
  EXPECT_EQ(store.ReadInteger("UplinksW", "Count", 0), 2);
  EXPECT_TRUE(store.KeyExists("Uplinks\\UUCP"));  // the gateway settings share the legacy key
  TLinkList reloaded;
  reloaded.Load(store);
  TWinRegistry first, second;
  links.Save(first);
  reloaded.Save(second);
  EXPECT_EQ(first.ExportText(), second.ExportText());
}

// A default uplink is added only to an empty list, so a second call still leaves one.
TEST(LinkList, DefaultUplinkOnlyWhenNoneExists) {
  TLinkList links;
  links.EnsureDefaultUplink();
  ASSERT_EQ(links.Count(), 1);
  EXPECT_EQ(links.Name(0), u"<Neue Verbindung>");
  EXPECT_EQ(AddrToStr(links.Item(0)->UplinkAddress), "2:3/4");
  EXPECT_EQ(AddrToStr(links.Item(0)->SysopAddress), "2:3/4.5");
  links.EnsureDefaultUplink();
  EXPECT_EQ(links.Count(), 1);
}

// The log sink is swapped for a collector and restored before the check. Values of the wrong
// registry kind sit beside the password fields, so Load and Save run into conversion paths as
// well; no logged line may contain any stored password text.
TEST(LinkList, PasswordsNeverReachTheLog) {
  std::string logged;
  TLogSink previous = SetLogSink([&](TLogLevel, const std::string& line) { logged += line + "\n"; });
  TWinRegistry store;
  store.WriteInteger("UplinksW", "Count", 1);
  const std::string key = "UplinksW\\Uplink1";
  store.WriteString(key, "Password", "PKT-SECRET");
  store.WriteString(key, "Session", "SESSION-SECRET");
  store.WriteString(key, "AreaFix", "AF-SECRET");
  store.WriteInteger(key, "FileScan", 1234);   // wrong kind
  store.WriteString(key, "Mailbox", "AF-SECRET");  // wrong kind
  TLinkList links;
  links.Load(store);
  links.Save(store);
  SetLogSink(previous);
  EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
}

}  // namespace
