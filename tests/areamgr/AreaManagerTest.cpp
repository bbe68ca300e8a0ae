/*
 * Tests TAreaManager for echo areas over two uplinks. The fixture adds "Far" as link 0 and "Near"
 * as link 1, then loads lists from an empty temporary directory; each entry's Uplink is such a
 * link index. The tests cover the entry order and how Merge treats lists received again. They also
 * check the per-uplink stored files and older or damaged ones, and that a failed write keeps the
 * old file. The rest cover pending orders and Revert, deleting and moving uplinks, and FindNext.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "TempDir.h"
#include "areamgr/AreaListFile.h"
#include "areamgr/AreaManager.h"
#include "areamgr/LinkList.h"
#include "core/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so the stored byte order mark and CRLF line ends are compared
// exactly.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Only the name and uplink address are set, which is all the manager's ordering and file naming
// use here.
std::unique_ptr<TNetLink> Link(const char16_t* name, TFidoAddr uplink) {
  auto link = std::make_unique<TNetLink>();
  link->Name = name;
  link->UplinkAddress = uplink;
  return link;
}

// Uplinks 21:1/1 ("Far") and 2:1/1 ("Near") over a fresh message base directory.
class AreaManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Links are added before LoadLists, because the stored files are named after each uplink's
    // address.
    links.AddLink(Link(u"Far", {21, 1, 1, 0}));
    links.AddLink(Link(u"Near", {2, 1, 1, 0}));
    manager.LoadLists(dir);
  }

  // Lists the manager's entries as (name, uplink index) pairs in the manager's own order.
  std::vector<std::pair<std::string, int>> Order() const {
    std::vector<std::pair<std::string, int>> order;
    for (const TAreaInfo& e : manager.Entries()) order.emplace_back(e.Name, e.Uplink);
    return order;
  }

  TTempDir temp;
  // dir is initialised from temp, which works only because temp is declared first.
  const fs::path dir = temp.Path();
  TLinkList links;
  TAreaManager manager{TAreaKind::Echo, links};
};

TEST_F(AreaManagerTest, OrderIsByNameBytesThenUplinkAddress) {
  // Uplink 1 (address 2:1/1) sorts before uplink 0 (address 21:1/1) because zones compare as
  // numbers, 2 before 21; names compare by bytes, so "A" < "AB" < "B".
  manager.Merge(0, {{"B", u""}, {"AB", u""}, {"A", u""}});
  manager.Merge(1, {{"AB", u""}});
  // 2:1/1 before 21:1/1; "A" before "AB" before "B".
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, int>>{{"A", 0}, {"AB", 1}, {"AB", 0}, {"B", 0}}));
}

TEST_F(AreaManagerTest, MergeAddsNewAreasUpdatesDescriptionsAndKeepsSelections) {
  // Merge returns the number of areas that are new for that uplink.
  EXPECT_EQ(manager.Merge(1, {{"RU.FIDO", u"old"}, {"SU.GENERAL", u"talk"}}), 2);
  manager.SetWanted(*manager.Find("RU.FIDO", 1), true);
  // Only R50.SYSOP is new, so the count is 1.
  EXPECT_EQ(manager.Merge(1, {{"RU.FIDO", u"new"}, {"SU.GENERAL", u""}, {"R50.SYSOP", u"sysops"}}), 1);
  const TAreaInfo& fido = manager.Entries()[*manager.Find("RU.FIDO", 1)];
  EXPECT_EQ(fido.Description, u"new");
  EXPECT_TRUE(fido.Wanted);  // the unsent selection survives the merge
  EXPECT_FALSE(fido.Linked);
  EXPECT_EQ(manager.Entries()[*manager.Find("SU.GENERAL", 1)].Description, u"talk");  // empty keeps the old one
  EXPECT_EQ(manager.Merge(1, {{"RU.FIDO", u"new"}}), 0);
  // Known for one uplink is new for the other.
  EXPECT_EQ(manager.Merge(0, {{"RU.FIDO", u""}}), 1);
}

TEST_F(AreaManagerTest, StoredFormRoundTripsAndIsWrittenPerUplink) {
  manager.Merge(1, {{"RU.FIDO", u"Grüße"}, {"A.B", u""}});
  // Ordered marks RU.FIDO as linked for uplink 1; linked and wanted together are stored with the
  // "*" mark, unlinked areas with ".".
  manager.Ordered(1, {{"RU.FIDO", true}});
  manager.SaveLists();
  // One file per uplink: a byte order mark, then per area a mark, the name and the description,
  // each line ending in CRLF, with the description in UTF-8.
  EXPECT_EQ(ReadBytes(dir / "2.1.1.0.EchoAreas"), "\xEF\xBB\xBF. A.B \r\n* RU.FIDO Gr\xC3\xBC\xC3\x9F" "e\r\n");
  // An uplink without areas still gets a file holding only the byte order mark.
  EXPECT_EQ(ReadBytes(dir / "21.1.1.0.EchoAreas"), "\xEF\xBB\xBF");

  TAreaManager again(TAreaKind::Echo, links);
  // LoadLists returns the files it could not read cleanly, so an empty result means both files
  // loaded.
  EXPECT_TRUE(again.LoadLists(dir).empty());
  ASSERT_EQ(again.Entries().size(), 2u);
  const TAreaInfo& fido = again.Entries()[*again.Find("RU.FIDO", 1)];
  EXPECT_TRUE(fido.Linked && fido.Wanted);
  EXPECT_EQ(fido.Description, u"Grüße");
  // Right after loading, wanted and linked agree, so nothing is pending.
  EXPECT_FALSE(again.HasPendingChanges());
}

TEST_F(AreaManagerTest, OlderFilesAndBadLines) {
  // No byte order mark: Windows-1252 descriptions; a bad status mark ends the file.
  WriteBytes(dir / "2.1.1.0.EchoAreas", "* ru.fido Gr\xFC\xDF" "e\r\nx\r\n. A.B desc\r\n? BAD line\r\n. C.D later\r\n");
  // The "x" line is passed over, but the "?" mark stops reading, so C.D is never loaded and the
  // file is reported once.
  const std::vector<fs::path> bad = manager.LoadLists(dir);
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0], dir / "2.1.1.0.EchoAreas");
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, int>>{{"A.B", 1}, {"RU.FIDO", 1}}));
  // Index 1 is RU.FIDO, because "A.B" sorts first; the lower-case name in the file was
  // upper-cased.
  EXPECT_EQ(manager.Entries()[1].Description, u"Grüße");
}

TEST_F(AreaManagerTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  manager.Merge(1, {{"RU.FIDO", u""}});
  const std::string before = ReadBytes(dir / "2.1.1.0.EchoAreas");
  ::chmod(dir.c_str(), 0500);
  manager.SetWanted(0, true);
  manager.Ordered(1, {{"RU.FIDO", true}});
  // Root ignores directory permissions, so the throw is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_THROW(manager.SaveLists(), EIoError);
  }
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(ReadBytes(dir / "2.1.1.0.EchoAreas"), before);
}

TEST_F(AreaManagerTest, PendingOrdersRevertAndOrdered) {
  manager.Merge(1, {{"A", u""}, {"B", u""}, {"C", u""}});
  manager.Ordered(1, {{"C", true}});
  manager.SetWanted(*manager.Find("B", 1), true);
  manager.SetWanted(*manager.Find("C", 1), false);
  // Pending orders are the areas of that uplink whose wanted state differs from linked: B wanted
  // but not linked gives an add, C linked but no longer wanted gives a removal.
  EXPECT_EQ(manager.PendingOrders(1), (std::vector<TAreaOrder>{{"B", true}, {"C", false}}));
  EXPECT_TRUE(manager.PendingOrders(0).empty());
  manager.Revert();
  EXPECT_FALSE(manager.HasPendingChanges());
  // After Revert, wanted matches linked again, leaving C at index 2 as the only area both linked
  // and wanted.
  EXPECT_EQ(manager.View(true), (std::vector<size_t>{2}));
  // An order for an area the list does not know adds it, ordered.
  manager.Ordered(0, {{"NEW.AREA", true}});
  EXPECT_TRUE(manager.Entries()[*manager.Find("NEW.AREA", 0)].Linked);
}

TEST_F(AreaManagerTest, UplinkDeleteDropsItsEntriesAndMovesFollow) {
  links.AddLink(Link(u"Third", {3, 1, 1, 0}));
  manager.Merge(0, {{"X", u""}});
  manager.Merge(1, {{"Y", u""}});
  manager.Merge(2, {{"Z", u""}});
  links.Delete(1);
  // Deleting link 1 drops Y, and Z's uplink index shifts from 2 to 1 to follow the shorter link
  // list.
  manager.UplinkDeleted(1);
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, int>>{{"X", 0}, {"Z", 1}}));
  // Moving link 0 to place 1 swaps the uplink indices stored in X and Z.
  manager.UplinkMoved(0, 1);
  EXPECT_EQ(Order(), (std::vector<std::pair<std::string, int>>{{"X", 1}, {"Z", 0}}));
}

TEST_F(AreaManagerTest, FindNextSearchesNamesAndDescriptionsAndStopsAtTheEnd) {
  manager.Merge(1, {{"RU.FIDO", u"Grüße"}, {"SU.GENERAL", u"talk about fido"}});
  // With no start index the search begins at entry 0; with an index it begins after that entry.
  EXPECT_EQ(manager.FindNext(u"fido", std::nullopt), 0u);
  EXPECT_EQ(manager.FindNext(u"fido", 0), 1u);
  // The search stops at the last entry and does not wrap around.
  EXPECT_EQ(manager.FindNext(u"fido", 1), std::nullopt);
  // Letters are compared one by one without regard to case, so "SS" does not match "ß", but "grüß"
  // matches "Grüße".
  EXPECT_EQ(manager.FindNext(u"GRÜSSE", std::nullopt), std::nullopt);
  EXPECT_EQ(manager.FindNext(u"grüß", std::nullopt), 0u);
}

}  // namespace
