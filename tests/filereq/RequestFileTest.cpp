// Request files: what each request line becomes, where a node's and a
// point's request lies in the outbound, and how saving, removing and
// restoring keep one whole, lower-case request under the busy flag.
#include <gtest/gtest.h>

#include <unistd.h>

#include "FileText.h"
#include "TempDir.h"
#include "filereq/RequestFile.h"
#include "filereq/RequestStore.h"
#include "outbound/Outbound.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only a word starting with ! right after the name is kept, joined by one blank, so 1234 and words
// after a description are dropped. A tab becomes a blank, blank lines write nothing and each
// written line ends in CR LF. An embedded CR LF ends the line there, so LINE.ZIP !pw is lost.
TEST(RequestFile, EachLineGivesItsNameAndABangPassword) {
  struct Case {
    const char* line;
    const char* written;
  } cases[] = {
      {"FILES", "FILES\r\n"},
      {"FILES 1234", "FILES\r\n"},
      {"nodelist.z42 !secret", "nodelist.z42 !secret\r\n"},
      {"   UTILS.ZIP     123456  A description !not-a-password", "UTILS.ZIP\r\n"},
      {"TWO.ZIP\t!pw", "TWO.ZIP !pw\r\n"},
      {"", ""},
      {"   \t ", ""},
      {"BROKEN\r\nLINE.ZIP !pw", "BROKEN\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestFileText({c.line}), c.written) << c.line;
  EXPECT_EQ(RequestFileText({"A.ZIP", "", "B.ZIP !x"}), "A.ZIP\r\nB.ZIP !x\r\n");
}

// Blank lines, leading and trailing ones included, are dropped whatever the line end.
TEST(RequestFile, LinesAreReadWithAnyLineEnd) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"A.ZIP\r\nB.ZIP !pw\r\n", {"A.ZIP", "B.ZIP !pw"}},
      {"A.ZIP\nB.ZIP", {"A.ZIP", "B.ZIP"}},
      {"A.ZIP\rB.ZIP\r", {"A.ZIP", "B.ZIP"}},
      {"\r\n\r\nA.ZIP\r\n\r\n", {"A.ZIP"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestLinesOf(c.bytes), c.lines) << c.bytes;
}

class RequestStoreTest : public ::testing::Test {
protected:
  fs::path Base() const { return dir_.Path() / "Outbound"; }
  TTempDir dir_;
  // With 2 as the second argument, zone 2 lands in Outbound itself and other zones in
  // Outbound.zzz, as the cases below show.
  TOutbound outbound_{dir_.Path() / "Outbound", 2};
  TRequestStore store_{outbound_, 0ms};
};

// Names are net and node in four hex digits each: 123 = 007b and 456 = 01c8. Zone 1 goes to
// Outbound.001. Point 7 becomes 00000007.req inside the boss's .pnt directory, and point 300
// becomes 0000012c. Each save also leaves an .rvp copy with the same text.
TEST_F(RequestStoreTest, ARequestLiesInTheNodesOrPointsOwnPlace) {
  struct Case {
    TFidoAddr address;
    const char* file;  // relative to the base directory's parent
  } cases[] = {
      {{2, 123, 456, 0}, "Outbound/007b01c8.req"},
      {{1, 234, 5, 0}, "Outbound.001/00ea0005.req"},
      {{2, 5020, 1042, 7}, "Outbound/139c0412.pnt/00000007.req"},
      {{3, 10, 1, 300}, "Outbound.003/000a0001.pnt/0000012c.req"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(store_.Save(c.address, {"FILES", "UTILS.ZIP !pw"}), TRequestSave::Written);
    EXPECT_EQ(ReadFileText(dir_.Path() / c.file), "FILES\r\nUTILS.ZIP !pw\r\n");
    EXPECT_EQ(ReadFileText(fs::path(dir_.Path() / c.file).replace_extension(".rvp")), "FILES\r\nUTILS.ZIP !pw\r\n");
    EXPECT_EQ(store_.RequestPath(c.address), dir_.Path() / c.file);
  }
  // The mailer finds the point's request for the point, not for its boss.
  auto requestsFor = [this](TFidoAddr address) {
    size_t found = 0;
    for (TOutboundItem* item : outbound_.SendList({address}))
      if (item->GetPath().extension() == ".req") ++found;
    return found;
  };
  // SendList for the point finds its request; the boss and point 8 find none.
  EXPECT_EQ(requestsFor({2, 5020, 1042, 7}), 1u);
  EXPECT_EQ(requestsFor({2, 5020, 1042, 0}), 0u);
  EXPECT_EQ(requestsFor({2, 5020, 1042, 8}), 0u);
}

// Load takes the upper-case twin as the waiting request. Save writes the lower-case name and
// removes the twin, leaving only the .req and its .rvp.
TEST_F(RequestStoreTest, SavingReplacesTheWholeRequestAndAnUpperCaseTwin) {
  fs::create_directories(Base());
  WriteFileText(Base() / "007B01C8.REQ", "OLD.ZIP\r\n");
  EXPECT_EQ(store_.Load({2, 123, 456, 0}), std::vector<std::string>{"OLD.ZIP"});
  ASSERT_EQ(store_.Save({2, 123, 456, 0}, {"NEW.ZIP"}), TRequestSave::Written);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Base())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"007b01c8.req", "007b01c8.rvp"})) << "no twin, no temporary file, no flag";
  EXPECT_EQ(ReadFileText(Base() / "007b01c8.req"), "NEW.ZIP\r\n");
}

// Blank lines count as an empty request, so the waiting .req goes (Removed) while the .rvp stays.
// With nothing waiting, saving again is NothingToDo, and Load tells there is no request by nullopt
// rather than an empty list.
TEST_F(RequestStoreTest, SavingAnEmptyRequestRemovesTheWaitingOneAndSaysSo) {
  const TFidoAddr node{2, 123, 456, 0};
  ASSERT_EQ(store_.Save(node, {"NEW.ZIP"}), TRequestSave::Written);
  EXPECT_EQ(store_.Save(node, {"", "   "}), TRequestSave::Removed);
  EXPECT_FALSE(fs::exists(Base() / "007b01c8.req"));
  EXPECT_EQ(ReadFileText(Base() / "007b01c8.rvp"), "NEW.ZIP\r\n") << "the saved copy stays for restoring";
  EXPECT_EQ(store_.Save(node, {}), TRequestSave::NothingToDo);
  EXPECT_EQ(store_.Load(node), std::nullopt);
}

// The flag holds this process's id, so it belongs to a process that is running. Save and Recover
// then return Busy, and the .req keeps OLD.ZIP.
TEST_F(RequestStoreTest, AHeldBusyFlagLeavesTheRequestAsItWas) {
  const TFidoAddr point{2, 5020, 1042, 7};
  ASSERT_EQ(store_.Save(point, {"OLD.ZIP"}), TRequestSave::Written);
  // Another mailer (this process's id: a running one) holds the point's flag.
  WriteFileText(Base() / "139c0412.pnt" / "00000007.bsy", std::to_string(::getpid()) + "\n");
  EXPECT_EQ(store_.Save(point, {"NEW.ZIP"}), TRequestSave::Busy);
  EXPECT_EQ(store_.Save(point, {}), TRequestSave::Busy);
  EXPECT_EQ(store_.Recover(point, true), TRequestRecovery::Busy);
  EXPECT_EQ(ReadFileText(Base() / "139c0412.pnt" / "00000007.req"), "OLD.ZIP\r\n");
  // The boss's own flag is another one.
  EXPECT_EQ(store_.Save({2, 5020, 1042, 0}, {"BOSS.ZIP"}), TRequestSave::Written);
}

// Recover with no .rvp gives NoSavedCopy. With nothing waiting, even false restores the copy and
// deletes the .rvp. An upper-case twin counts as a newer waiting request: false leaves it, and
// true writes OLD.ZIP over it and removes the twin.
TEST_F(RequestStoreTest, TheSavedCopyIsRestoredOnlyOverAWaitingRequestWhenAllowed) {
  const TFidoAddr node{2, 123, 456, 0};
  EXPECT_EQ(store_.Recover(node, true), TRequestRecovery::NoSavedCopy);
  ASSERT_EQ(store_.Save(node, {"OLD.ZIP"}), TRequestSave::Written);
  ASSERT_EQ(store_.Save(node, {}), TRequestSave::Removed);
  EXPECT_EQ(store_.Recover(node, false), TRequestRecovery::Restored);
  EXPECT_EQ(store_.Load(node), std::vector<std::string>{"OLD.ZIP"});
  EXPECT_FALSE(fs::exists(Base() / "007b01c8.rvp"));

  ASSERT_EQ(store_.Save(node, {"OLD.ZIP"}), TRequestSave::Written);
  WriteFileText(Base() / "007B01C8.REQ", "NEWER.ZIP\r\n");
  // Saving wrote 007b01c8.req; removing it leaves the upper-case twin as the only waiting request.
  fs::remove(Base() / "007b01c8.req");
  EXPECT_EQ(store_.Recover(node, false), TRequestRecovery::NewerWaiting);
  EXPECT_EQ(store_.Load(node), std::vector<std::string>{"NEWER.ZIP"});
  EXPECT_EQ(store_.Recover(node, true), TRequestRecovery::Restored);
  EXPECT_EQ(store_.Load(node), std::vector<std::string>{"OLD.ZIP"});
  EXPECT_FALSE(fs::exists(Base() / "007B01C8.REQ")) << "the newer request's twin is gone";
}

}  // namespace
