// The lookup's search over a compiled index: address parts, texts with
// underscores read as blanks, flags as the list writes them, and all of
// them together.
#include <gtest/gtest.h>

#include "FileText.h"
#include "NodelistFixtures.h"
#include "TempDir.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistLookup.h"
#include "nodelist/NodelistSearch.h"

namespace fs = std::filesystem;

namespace {
class Search : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir_.Path() / "lists");
    WriteFileText(dir_.Path() / "lists/NODELIST.001",
                  MakeList(1, {"Zone,2,Europe,Z,Z,-,300", "Host,123,Net_123,City,Host_Sysop,-,300,CM",
                               ",456,My_BBS,Berlin,Anna_Beta,-,300,IBN,ibn_low", ",457,Other,Hamburg,Carl,-,300,CM",
                               "Host,124,Net_124,City,Host_Sysop,-,300", ",456,Third_bbs,Berlin,Dora,-,300,CM"}));
    WriteFileText(dir_.Path() / "lists/POINTS24.001", MakeList(1, {"Host,1,123/456,B,S,-", ",1,Pt,Berlin,P,-"}));
    TNodeListProcessor({{{"NODELIST", "", 2}}, {{"POINTS24", "", 2}}}, dir_.Path() / "lists", dir_.Path(), nullptr)
        .Compile();
    reader_.SetIndexDirectory(dir_.Path());
  }
  std::vector<std::string> Found(const TSearchCriteria& c) {
    std::vector<std::string> out;
    for (int pos : SearchNodelist(reader_, c)) out.push_back(AddrToStr(reader_.AddressAt(pos)));
    return out;
  }
  TTempDir dir_;
  TNodelistLookup reader_;
};

// Criteria with the address parts given and the texts (empty: any).
TSearchCriteria With(int zone, int net, int node, std::string name, std::string sysop, std::string location,
                     std::string flags) {
  return {zone, net, node, -1, std::move(name), std::move(sysop), std::move(location), std::move(flags)};
}

TEST_F(Search, EachCriterionAndTheirCombination) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Found({}).size(), 7u);  // everything
  const std::pair<TSearchCriteria, V> cases[] = {
      {With(2, 123, 456, "", "", "", ""), {"2:123/456", "2:123/456.1"}},
      {With(-1, -1, -1, "bbs", "", "", ""), {"2:123/456", "2:124/456"}},
      {With(-1, -1, -1, "my bbs", "", "", ""), {"2:123/456"}},
      {With(-1, -1, -1, "my_bbs", "", "", ""), {}},  // underscores are compared as blanks
      {With(-1, -1, -1, "", "", "", "ibn"), {"2:123/456"}},
      {With(-1, -1, -1, "", "", "berlin", "cm"), {"2:124/456"}},
      {With(-1, 124, -1, "", "host sysop", "", ""), {"2:124/0"}},
      {With(-1, -1, -1, "", "", "nowhere", ""), {}},
  };
  for (const auto& [criteria, expected] : cases)
    EXPECT_EQ(Found(criteria), expected) << criteria.Name << "|" << criteria.Sysop << "|" << criteria.Location << "|"
                                         << criteria.Flags;
}

TEST_F(Search, AStoppedSearchEndsAtOnce) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(SearchNodelist(reader_, {}, stop.get_token()).empty());
}
}  // namespace

namespace {
TEST(MiscFields, PhoneRateAndFlagsAtTheFirstTwoCommas) {
  const std::pair<const char*, TMiscFields> cases[] = {
      {"7-095-1,33600,CM,XA", {"7-095-1", "33600", "CM,XA"}},
      {"-Unpublished-,300", {"-Unpublished-", "300", ""}},
      {"-Unpublished-", {"-Unpublished-", "", ""}},
      {",,", {"", "", ""}},
  };
  for (const auto& [misc, expected] : cases) {
    const TMiscFields got = SplitMisc(misc);
    EXPECT_EQ(got.Phone, expected.Phone) << misc;
    EXPECT_EQ(got.Rate, expected.Rate) << misc;
    EXPECT_EQ(got.Flags, expected.Flags) << misc;
  }
  EXPECT_EQ(DisplayText("My_BBS\x1b[2J\x84"), u"My BBS?[2J\u00e4");
}
}  // namespace
