// The pieces that read list text: check values, node list and point list
// lines, difference files and the names of list files.
#include <gtest/gtest.h>

#include "NodelistFixtures.h"
#include "nodelist/ListFiles.h"
#include "nodelist/ListParser.h"
#include "nodelist/NodeDiff.h"

namespace {

// CRC-16/XMODEM bit by bit, as its definition reads.
uint16_t BitwiseCrc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

TEST(ListCheckValue, IsCrc16XmodemOfTheBodyWithoutTheFinalEof) {
  EXPECT_EQ(ListCrc16("123456789"), 0x31C3);
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 37 + i / 7);
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 999, 1000})
    EXPECT_EQ(ListCrc16(std::string_view(bytes).substr(0, length)), BitwiseCrc16(bytes.substr(0, length))) << length;
  const std::string list = MakeList(1, {",1,A,B,C,-", ",2,A,B,C,-"});
  EXPECT_TRUE(ListCheckValueOk(list));
  EXPECT_TRUE(ListCheckValueOk(list.substr(0, list.size() - 1)));  // without EOF
  // The number taken modulo 65536.
  const std::string body = ListBody({",1,A,B,C,-"});
  EXPECT_TRUE(ListCheckValueOk(";X : " + std::to_string(ListCrc16(body) + 65536 * 3) + "\r\n" + body));
}

TEST(ListCheckValue, FailsOnAnyDamage) {
  const std::string good = MakeList(1, {",1,A,B,C,-"});
  std::string changed = good;
  changed[changed.size() - 5] ^= 1;
  for (const std::string& bad : {changed, std::string(";X : 123"), std::string(";X no number\r\n,1,A,B,C,-\r\n"),
                                 std::string()})
    EXPECT_FALSE(ListCheckValueOk(bad)) << bad;
}

struct TExpected {
  TFidoAddr Addr;
  uint8_t Type;
};

void ExpectEntries(const std::vector<TNLEntry>& entries, const std::vector<TExpected>& expected) {
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(AddrToStr(entries[i].Addr), AddrToStr(expected[i].Addr)) << i;
    EXPECT_EQ(entries[i].Type, expected[i].Type) << i;
  }
}

TEST(NodeListLines, SetZoneNetAndNodeByKeyword) {
  std::vector<TNLEntry> entries;
  const std::string text = ListBody({";S comment", "", "Zone,2,Europe,Somewhere,Sysop_Z,-,300,CM",
                                     "Region,24,Germany,Here,Sysop_R,-,300", "Host,123,Net_123,City,Sysop_H,-,300",
                                     ",5,My_BBS,City,Sysop_5,49-1-2,300,CM,IBN", "Pvt,6,A,B,C,-,300",
                                     "Hold,7,A,B,C,-,300", "Down,8,A,B,C,-,300", "Hub,100,A,B,C,-,300",
                                     "Weird,9,A,B,C,-,300", "Zone,3,Other,X,Y,-,300", ",1,A,B,C,-,300"}) +
                           "\x1A";
  const TParseReport report = ParseNodeList(text, 1, entries);
  EXPECT_EQ(report.ErrorCount, 0u);
  ExpectEntries(entries, {{{2, 2, 0, 0}, NLType::Zone},
                          {{2, 24, 0, 0}, NLType::Region},
                          {{2, 123, 0, 0}, NLType::Host},
                          {{2, 123, 5, 0}, NLType::Node},
                          {{2, 123, 6, 0}, NLType::PvtNode},
                          {{2, 123, 7, 0}, NLType::HoldNode},
                          {{2, 123, 8, 0}, NLType::DownNode},
                          {{2, 123, 100, 0}, NLType::Hub},
                          {{3, 3, 0, 0}, NLType::Zone},
                          {{3, 3, 1, 0}, NLType::Node}});
  EXPECT_EQ(entries[3].Name, "My_BBS");
  EXPECT_EQ(entries[3].Location, "City");
  EXPECT_EQ(entries[3].Sysop, "Sysop_5");
  EXPECT_EQ(entries[3].Misc, "49-1-2,300,CM,IBN");
}

TEST(NodeListLines, WithoutZoneLineTakeTheListZone) {
  std::vector<TNLEntry> entries;
  ParseNodeList(ListBody({"Host,5020,Moscow,Moscow,Sysop,-,300", ",1042,Node,Moscow,Sysop,-,300"}), 2, entries);
  ExpectEntries(entries, {{{2, 5020, 0, 0}, NLType::Host}, {{2, 5020, 1042, 0}, NLType::Node}});
}

struct THostileCase {
  const char* Name;
  std::string Text;
  TLineFault Fault;
  size_t Line;
  std::vector<TExpected> Kept;
};

class HostileNodeList : public ::testing::TestWithParam<THostileCase> {};

// Each bad line is skipped with its reason; the good lines around it stay,
// and nodes under a skipped host are not given another net.
TEST_P(HostileNodeList, SkipsTheLineAndNamesIt) {
  const THostileCase& c = GetParam();
  std::vector<TNLEntry> entries;
  const TParseReport report = ParseNodeList(c.Text, 2, entries);
  ASSERT_GE(report.ErrorCount, 1u);
  EXPECT_EQ(report.FirstErrors[0].Fault, c.Fault);
  EXPECT_EQ(report.FirstErrors[0].Line, c.Line);
  ExpectEntries(entries, c.Kept);
}

const std::string Host = "Host,10,Net,City,Sysop,-,300";
const std::string LongName(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNodeList,
    ::testing::Values(
        THostileCase{"NodeAbove65535", ListBody({Host, ",65536,A,B,C,-", ",2,A,B,C,-"}), TLineFault::NumberTooLarge,
                     2, {{{2, 10, 0, 0}, 5}, {{2, 10, 2, 0}, 0}}},
        THostileCase{"HugeNumber", ListBody({Host, ",99999999999999999999,A,B,C,-", ",2,A,B,C,-"}),
                     TLineFault::NumberTooLarge, 2, {{{2, 10, 0, 0}, 5}, {{2, 10, 2, 0}, 0}}},
        THostileCase{"NonNumeric", ListBody({Host, ",1x,A,B,C,-", ",2,A,B,C,-"}), TLineFault::BadNumber, 2,
                     {{{2, 10, 0, 0}, 5}, {{2, 10, 2, 0}, 0}}},
        THostileCase{"EmptyNumber", ListBody({Host, ",,A,B,C,-"}), TLineFault::BadNumber, 2, {{{2, 10, 0, 0}, 5}}},
        THostileCase{"MissingFields", ListBody({Host, ",3,OnlyName"}), TLineFault::MissingFields, 2,
                     {{{2, 10, 0, 0}, 5}}},
        THostileCase{"FieldTooLong", ListBody({Host, ",3," + LongName + ",B,C,-", ",4,A,B,C,-"}),
                     TLineFault::FieldTooLong, 2, {{{2, 10, 0, 0}, 5}, {{2, 10, 4, 0}, 0}}},
        THostileCase{"RestTooLong", ListBody({Host, ",3,A,B,C," + LongName}), TLineFault::FieldTooLong, 2,
                     {{{2, 10, 0, 0}, 5}}},
        THostileCase{"CrInsideLine", ListBody({Host, ",3,A\rB,B,C,-"}), TLineFault::ControlChar, 2,
                     {{{2, 10, 0, 0}, 5}}},
        THostileCase{"LastLineWithoutEnd", ListBody({Host}) + ",3,A,B,C,-", TLineFault::NoLineEnd, 2,
                     {{{2, 10, 0, 0}, 5}}},
        THostileCase{"NodesUnderABadHost", ListBody({Host, "Host,70000,N,C,S,-", ",1,A,B,C,-", Host, ",2,A,B,C,-"}),
                     TLineFault::NumberTooLarge, 2, {{{2, 10, 0, 0}, 5}, {{2, 10, 0, 0}, 5}, {{2, 10, 2, 0}, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NodeListLines, ManyBadLinesAreCountedAndTheFirstNamed) {
  std::vector<std::string> lines(1000, ",x,A,B,C,-");
  std::vector<TNLEntry> entries;
  const TParseReport report = ParseNodeList(ListBody(lines), 2, entries);
  EXPECT_EQ(report.ErrorCount, 1000u);
  EXPECT_EQ(report.FirstErrors.size(), TParseReport::MaxNamedErrors);
  EXPECT_TRUE(entries.empty());
}

TEST(PointListLines, BossLinesAndThePoints24Layout) {
  std::vector<TNLEntry> entries;
  const TParseReport report = ParsePointList(
      ListBody({"Boss,2:123/5", ",1,P1,City,Sysop,-,300", "Pvt,2,P2,City,Sysop,-,300", "Point,3,A,B,C,-",
                "Down,4,A,B,C,-", "Hold,5,A,B,C,-", "Region,7,A,B,C,-", "Host,5,123/6,City,Sysop,-,300",
                ",1,P,City,Sysop,-,300", "Zone,3,Z,City,Sysop,-,300", "Boss,1:2/3@fidonet", ",9,A,B,C,-"}),
      21, entries);
  EXPECT_EQ(report.ErrorCount, 0u);
  ExpectEntries(entries, {{{2, 123, 5, 1}, NLType::Point},
                          {{2, 123, 5, 2}, NLType::PvtPoint},
                          {{2, 123, 5, 3}, NLType::PvtPoint},
                          {{2, 123, 5, 4}, NLType::DownPoint},
                          {{2, 123, 5, 5}, NLType::HoldPoint},
                          {{21, 123, 6, 1}, NLType::Point},
                          {{3, 0, 0, 0}, NLType::Zone},
                          {{1, 2, 3, 9}, NLType::Point}});
}

TEST(PointListLines, PointsUnderAnUnreadableBossAreSkipped) {
  std::vector<TNLEntry> entries;
  const TParseReport report = ParsePointList(
      ListBody({"Boss,2:123/5", ",1,A,B,C,-", "Boss,2:123", ",2,A,B,C,-", "Host,1,nonsense,B,C,-", ",3,A,B,C,-",
                "Boss,2:5/6", ",4,A,B,C,-"}),
      2, entries);
  ExpectEntries(entries, {{{2, 123, 5, 1}, NLType::Point}, {{2, 5, 6, 4}, NLType::Point}});
  ASSERT_EQ(report.ErrorCount, 4u);
  EXPECT_EQ(report.FirstErrors[0].Fault, TLineFault::BadBoss);
  EXPECT_EQ(report.FirstErrors[1].Fault, TLineFault::NoParent);
  EXPECT_EQ(report.FirstErrors[2].Fault, TLineFault::BadBoss);
}

// A list of day 1 and its difference file to day 8.
struct TDiffFixture {
  std::string Old = MakeList(1, {"Zone,2,Europe,X,Y,-", "Host,10,Net,X,Y,-", ",1,Old,X,Y,-", ",2,Keep,X,Y,-"});
  std::string New = MakeList(8, {"Zone,2,Europe,X,Y,-", "Host,10,Net,X,Y,-", ",2,Keep,X,Y,-", ",3,Added,X,Y,-"});
  std::string Diff() const {
    return HeaderOf(Old) + ListBody({"D1", "A1"}) + HeaderOf(New) + ListBody({"C2", "D1", "C1", "A1"}) +
           ListBody({",3,Added,X,Y,-"}) + "\x1A";
  }
};

TEST(NodeDiff, BuildsTheNewListWithOneEof) {
  TDiffFixture f;
  const TDiffResult result = ApplyNodeDiff(f.Old, f.Diff());
  ASSERT_EQ(result.Status, TDiffStatus::Ok);
  EXPECT_EQ(result.NewList, f.New);
}

TEST(NodeDiff, RefusesWhatDoesNotCheckOut) {
  TDiffFixture f;
  std::string damagedOld = f.Old;
  damagedOld[damagedOld.size() - 4] = 'Z';
  std::string otherHeader = f.Diff();
  otherHeader[3] ^= 1;  // one character of the repeated first line
  std::string wrongResult = f.Diff();
  wrongResult.replace(wrongResult.find(",3,Added"), 8, ",4,Added");
  const std::pair<std::string, TDiffStatus> cases[] = {
      {f.Diff(), TDiffStatus::OldListCheckFailed},
      {otherHeader, TDiffStatus::HeaderMismatch},
      {HeaderOf(f.Old) + ListBody({"C99"}), TDiffStatus::BadStructure},
      {HeaderOf(f.Old) + ListBody({"D1", "A5", "x"}), TDiffStatus::BadStructure},
      {HeaderOf(f.Old) + ListBody({"Cx"}), TDiffStatus::BadStructure},
      {HeaderOf(f.Old) + ListBody({"C99999999999999"}), TDiffStatus::BadStructure},
      {wrongResult, TDiffStatus::NewListCheckFailed},
      {"", TDiffStatus::HeaderMismatch}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TDiffResult result = ApplyNodeDiff(i == 0 ? damagedOld : f.Old, cases[i].first);
    EXPECT_EQ(result.Status, cases[i].second) << i;
    EXPECT_TRUE(result.NewList.empty()) << i;
  }
}

TEST(ListFileNames, DayNumbersAndTheirWrap) {
  EXPECT_EQ(DayFileName("NODELIST", 7), "NODELIST.007");
  EXPECT_EQ(DayFileName("NODELIST", 365), "NODELIST.365");
  EXPECT_EQ(NextDayNumber(363, 365), 5);
  EXPECT_EQ(NextDayNumber(363, 366), 4);
  EXPECT_EQ(NextDayNumber(358, 365), 365);
  EXPECT_EQ(NextDayNumber(1, 365), 8);
  EXPECT_EQ(YoungerDay(3, 358), 3);
  EXPECT_EQ(YoungerDay(351, 358), 358);
  EXPECT_EQ(YoungerDay(100, 300), 100);
}

}  // namespace
