// What a poll calls: the first mailbox, a mailbox by address, else the
// node the nodelist index lists.
#include <gtest/gtest.h>

#include "FileText.h"
#include "TempDir.h"
#include "mailer/MBList.h"
#include "mailwork/PollTargets.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistFixtures.h"

namespace fs = std::filesystem;

namespace {

// Only the name, address and flags differ between boxes; each box gets the same single number,
// "host.example".
std::unique_ptr<TMailBox> Box(const char16_t* name, TFidoAddr address, std::string flags) {
  auto box = std::make_unique<TMailBox>();
  box->Name = name;
  box->Address.SetAddress(address);
  box->Numbers = {"host.example"};
  box->Flags = std::move(flags);
  return box;
}

class PollTargets : public ::testing::Test {
protected:
  // SetUp builds one nodelist for zone 2, net 5020 with two nodes: 1042 carries CM and IBN flags
  // and 1043 carries none. It then compiles that list into `index_`.
  void SetUp() override {
    const fs::path lists = dir_.Path() / "lists";
    fs::create_directories(lists);
    fs::create_directories(index_);
    WriteFileText(lists / "NODELIST.001",
                  MakeList(1, {"Zone,2,Europe,City,Zone_Sysop,-,300", "Host,5020,Moscow_Net,Moscow,Host_Sysop,-,300",
                               ",1042,Big_Station,Moscow,Sysop,7-495-1234567,33600,CM,IBN:big.example",
                               ",1043,No_Flags,Moscow,Sysop,7-495-7654321,300"}));
    TNodeListProcessor compiler({{{"NODELIST", "", 2}}, {}}, lists, index_, {});
    // A failed compile is a fatal failure in SetUp, so no test body runs on an index that is
    // missing.
    ASSERT_TRUE(compiler.Compile());
  }
  TTempDir dir_;
  // `index_` is built from `dir_`, so it must be declared after `dir_`; members are initialised in
  // the order they are declared.
  fs::path index_ = dir_.Path() / "index";
};

// With no address, the first mailbox is chosen. With an address, the mailbox of that address is
// chosen. MailboxOf returns the same pointer the list holds, or nullptr when no box matches, as
// for point 1 here.
TEST_F(PollTargets, AMailboxComesBeforeTheNodelist) {
  TMBList boxes;
  EXPECT_FALSE(ChoosePollTarget(boxes, index_.string(), std::nullopt));  // no mailbox at all
  boxes.AddMailBox(Box(u"Hub", {2, 5020, 1042, 0}, "IBN"));
  boxes.AddMailBox(Box(u"Other", {2, 5020, 9, 0}, "IFC"));

  const std::optional<TPollTarget> first = ChoosePollTarget(boxes, index_.string(), std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->SystemName, "Hub");
  const std::optional<TPollTarget> other = ChoosePollTarget(boxes, index_.string(), TFidoAddr{2, 5020, 9, 0});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->SystemName, "Other");
  EXPECT_EQ(other->Flags, "IFC");
  // The mailbox wins over the nodelist's entry of the same address.
  EXPECT_EQ(ChoosePollTarget(boxes, index_.string(), TFidoAddr{2, 5020, 1042, 0})->SystemName, "Hub");
  EXPECT_EQ(MailboxOf(boxes, {2, 5020, 9, 0}), boxes.Item(1));
  EXPECT_EQ(MailboxOf(boxes, {2, 5020, 9, 1}), nullptr);
}

// With no mailboxes, the target comes from the index: underscores in the name become spaces, the
// phone gets a leading "+", and the flags come through as listed. An unlisted node gives nothing,
// and so does an index directory that does not exist.
TEST_F(PollTargets, ANodeWithoutMailboxIsCalledAsTheNodelistListsIt) {
  TMBList boxes;
  const std::optional<TPollTarget> listed = ChoosePollTarget(boxes, index_.string(), TFidoAddr{2, 5020, 1042, 0});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->SystemName, "Big Station");
  EXPECT_EQ(listed->Numbers, std::vector<std::string>{"+7-495-1234567"});
  EXPECT_EQ(listed->Flags, "CM,IBN:big.example");
  // A node without flags is taken for a modem.
  EXPECT_EQ(ChoosePollTarget(boxes, index_.string(), TFidoAddr{2, 5020, 1043, 0})->Flags, "X75,V32,V32b");
  EXPECT_FALSE(ChoosePollTarget(boxes, index_.string(), TFidoAddr{2, 5020, 7, 0}));
  EXPECT_FALSE(ChoosePollTarget(boxes, (dir_.Path() / "no-index").string(), TFidoAddr{2, 5020, 1042, 0}));
}

}  // namespace
