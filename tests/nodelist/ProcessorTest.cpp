// The compiler and the reader on real directories: retiring old lists,
// applying difference files (and refusing bad ones without touching the
// list), the index files and the lookups over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FileText.h"
#include "NodelistFixtures.h"
#include "TempDir.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "nodelist/IndexFiles.h"
#include "nodelist/ListParser.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistLookup.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class Processor : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(lists_);
    fs::create_directories(index_);
  }
  TNodeListProcessor Make(TNLList lists) {
    TNodeListProcessor p(std::move(lists), lists_, index_, [this](const std::u16string& line) {
      log_ += Utf16ToUtf8(line) + "\n";
    });
    p.SetDaysOfPreviousYear(365);
    return p;
  }
  static TNLList Nodelist() { return {{{"NODELIST", "NODEDIFF", 2}}, {}}; }
  static TNLList Both() { return {{{"NODELIST", "NODEDIFF", 2}}, {{"POINTS24", "PR24DIFF", 2}}}; }

  TTempDir dir_;
  fs::path lists_ = dir_.Path() / "DistribNL";
  fs::path index_ = dir_.Path() / "HBNL";
  std::string log_;
};

TEST_F(Processor, RetiresTheOlderOfTwoListsAcrossTheYearEnd) {
  WriteFileText(lists_ / "NODELIST.358", "old");
  WriteFileText(lists_ / "NODELIST.003", "new");
  EXPECT_TRUE(Make(Nodelist()).CheckNewLists());
  EXPECT_EQ(FilesIn(lists_), (std::set<std::string>{"NODELIST.003", "NODELIST.OLD"}));
  EXPECT_EQ(ReadFileText(lists_ / "NODELIST.OLD"), "old");
  // One list alone is current; three are left alone.
  EXPECT_FALSE(Make(Nodelist()).CheckNewLists());
  WriteFileText(lists_ / "NODELIST.010", "x");
  WriteFileText(lists_ / "NODELIST.017", "x");
  EXPECT_FALSE(Make(Nodelist()).CheckNewLists());
  EXPECT_NE(log_.find("Mehr als zwei Listen NODELIST"), std::string::npos) << log_;
}

TEST_F(Processor, AppliesDifferenceFilesWeekAfterWeek) {
  const std::string day1 = MakeList(1, {"Host,10,Net,X,Y,-", ",1,A,X,Y,-"});
  const std::string day8 = MakeList(8, {"Host,10,Net,X,Y,-", ",1,A,X,Y,-", ",2,B,X,Y,-"});
  const std::string day15 = MakeList(15, {"Host,10,Net,X,Y,-", ",2,B,X,Y,-"});
  WriteFileText(lists_ / "NODELIST.001", day1);
  WriteFileText(lists_ / "NODEDIFF.008",
                HeaderOf(day1) + ListBody({"D1", "A1"}) + HeaderOf(day8) + ListBody({"C2", "A1", ",2,B,X,Y,-"}));
  // A lower-case name as an unpacked archive may give it.
  WriteFileText(lists_ / "nodediff.015",
                HeaderOf(day8) + ListBody({"D1", "A1"}) + HeaderOf(day15) + ListBody({"C1", "D1", "C1"}));
  EXPECT_EQ(Make(Nodelist()).ApplyDiffs(), TDiffOutcome::AllApplied) << log_;
  EXPECT_EQ(FilesIn(lists_), (std::set<std::string>{"NODELIST.015", "NODELIST.OLD"}));
  EXPECT_EQ(ReadFileText(lists_ / "NODELIST.015"), day15);
  EXPECT_EQ(ReadFileText(lists_ / "NODELIST.OLD"), day8);
  EXPECT_NE(log_.find("\"NODELIST.001\" + \"NODEDIFF.008\" = \"NODELIST.008\""), std::string::npos) << log_;
  EXPECT_EQ(Make(Nodelist()).ApplyDiffs(), TDiffOutcome::NothingToDo);
}

// A difference file that does not check out leaves the list directory as
// it was: no new list, no work file, the difference file kept.
TEST_F(Processor, ABadDifferenceFileChangesNothing) {
  const std::string day1 = MakeList(1, {"Host,10,Net,X,Y,-", ",1,A,X,Y,-"});
  const std::string day8 = MakeList(8, {"Host,10,Net,X,Y,-", ",2,B,X,Y,-"});
  std::string header = HeaderOf(day1);
  header[1] = 'B';
  const std::pair<std::string, std::string> cases[] = {
      {header + ListBody({"D1", "A1"}) + HeaderOf(day8) + ListBody({"C1", "D1", "A1", ",2,B,X,Y,-"}),
       "passt nicht zur Liste"},
      {HeaderOf(day1) + ListBody({"D1", "A1"}) + HeaderOf(day8) + ListBody({"C1", "D1", "A1", ",3,B,X,Y,-"}),
       "NODELIST.008 hätte einen Prüfsummenfehler"},
      {HeaderOf(day1) + ListBody({"C1", "Dx"}), "Fehlerhafte Dateistruktur in NODEDIFF.008"}};
  for (const auto& [diff, message] : cases) {
    WriteFileText(lists_ / "NODELIST.001", day1);
    WriteFileText(lists_ / "NODEDIFF.008", diff);
    log_.clear();
    EXPECT_EQ(Make(Nodelist()).ApplyDiffs(), TDiffOutcome::AllFailed);
    EXPECT_EQ(FilesIn(lists_), (std::set<std::string>{"NODELIST.001", "NODEDIFF.008"})) << message;
    EXPECT_EQ(ReadFileText(lists_ / "NODELIST.001"), day1);
    EXPECT_NE(log_.find(message), std::string::npos) << log_;
  }
}

// Answers every question with `Answer` and keeps the questions.
class TAnswering : public TUserNotifier {
public:
  explicit TAnswering(bool answer) : Answer(answer) {}
  bool AskYesNo(const std::u16string& text) override {
    Questions.push_back(Utf16ToUtf8(text));
    return Answer;
  }
  bool Answer;
  std::vector<std::string> Questions;
};

// A difference file whose check value is right but that leaves less than
// half of the list is applied only when the user says yes; otherwise it
// is set aside and the list stays.
TEST_F(Processor, AListShrinkingByMoreThanHalfIsAppliedOnlyWhenTheUserAgrees) {
  const std::string day1 = MakeList(1, {"Host,10,Net,X,Y,-", ",1,A,X,Y,-", ",2,B,X,Y,-", ",3,C,X,Y,-"});
  const std::string day8 = MakeList(8, {"Host,10,Net,X,Y,-"});
  const std::string header8 = HeaderOf(day8).substr(0, HeaderOf(day8).size() - 2);
  const std::string diff = HeaderOf(day1) + ListBody({"D5", "A2", header8, "Host,10,Net,X,Y,-"});
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    fs::remove_all(lists_);
    fs::create_directories(lists_);
    WriteFileText(lists_ / "NODELIST.001", day1);
    WriteFileText(lists_ / "NODEDIFF.008", diff);
    TAnswering user(answer);
    TInstalledNotifier installed(user);
    TNodeListProcessor processor = Make(Nodelist());
    std::vector<std::string> setAside;
    processor.SetSetAside([&](const fs::path& file) {
      setAside.push_back(file.filename().string());
      fs::remove(file);
      return std::string("elsewhere");
    });
    EXPECT_EQ(processor.ApplyDiffs(), answer ? TDiffOutcome::AllApplied : TDiffOutcome::AllFailed) << log_;
    EXPECT_EQ(user.Questions, std::vector<std::string>{"Die neue Liste NODELIST.008 hat nur 1 Einträge statt bisher "
                                                       "4. Soll sie trotzdem verwendet werden?"});
    const std::set<std::string> applied = {"NODELIST.008", "NODELIST.OLD"}, kept = {"NODELIST.001"};
    EXPECT_EQ(FilesIn(lists_), answer ? applied : kept);
    EXPECT_EQ(setAside, answer ? std::vector<std::string>{} : std::vector<std::string>{"NODEDIFF.008"});
  }
}

TEST(DiffResults, CombineAsTheProcessingReportsThem) {
  using enum TDiffOutcome;
  const struct {
    TDiffOutcome Total, Next, Combined;
  } cases[] = {{NothingToDo, AllApplied, AllApplied}, {NothingToDo, AllFailed, AllFailed},
               {AllApplied, AllFailed, Mixed},        {AllFailed, AllApplied, Mixed},
               {AllApplied, NothingToDo, AllApplied}, {AllFailed, AllFailed, AllFailed},
               {AllApplied, Mixed, Mixed}};
  for (const auto& c : cases)
    EXPECT_EQ(CombineDiffResults(c.Total, c.Next), c.Combined)
        << static_cast<int>(c.Total) << " + " << static_cast<int>(c.Next);
}

class Compiled : public Processor {
protected:
  void Compile() {
    WriteFileText(lists_ / "NODELIST.001",
                  MakeList(1, {"Zone,2,Europe,Zone_City,Zone_Sysop,-,300", "Host,123,Same_Name,City,Host_Sysop,-,300",
                               ",5,Same_Name,City,,49-1,300,CM,IBN", ",5,Second_Five,City,S,-,300",
                               ",456,Node_456,Other,Sysop_456,1-2,9600,XA"}));
    WriteFileText(lists_ / "POINTS24.001",
                  MakeList(1, {"Host,5,123/456,City,Sysop,-,300", ",1,Point_One,City,P1,-,300",
                               ",2,Point_Two,City,P2,-,300", "Host,6,123/5,City,Sysop,-,300",
                               ",0,Dupe_Of_Node,City,Sysop,-,300"}));
    EXPECT_TRUE(Make(Both()).Compile()) << log_;
    reader_.SetIndexDirectory(index_);
  }
  TNodelistLookup reader_;
};

TEST_F(Compiled, AddressesInOrderWithTheFirstOfDuplicatesKept) {
  Compile();
  ASSERT_EQ(reader_.Count(), 6);
  std::vector<std::string> addresses;
  for (int i = 0; i < reader_.Count(); ++i) addresses.push_back(AddrToStr(reader_.AddressAt(i)));
  EXPECT_EQ(addresses, (std::vector<std::string>{"2:2/0", "2:123/0", "2:123/5", "2:123/456", "2:123/456.1",
                                                 "2:123/456.2"}));
  const int five = reader_.FindAddress({2, 123, 5, 0});
  EXPECT_EQ(reader_.NameAt(five), "Same_Name");
  EXPECT_EQ(reader_.SysopAt(five), "<unbekannt>");
  EXPECT_EQ(reader_.LocationAt(five), "City");
  EXPECT_EQ(reader_.MiscAt(five), "49-1,300,CM,IBN");
  EXPECT_EQ(reader_.TypeAt(five), NLType::Node);
  EXPECT_EQ(reader_.TypeAt(reader_.FindAddress({2, 123, 456, 2})), NLType::Point);
  EXPECT_NE(log_.find("2 doppelte Einträge gelöscht"), std::string::npos) << log_;
  for (TFidoAddr missing : {TFidoAddr{2, 123, 4, 0}, TFidoAddr{1, 0, 0, 0}, TFidoAddr{65535, 65535, 65535, 65535}})
    EXPECT_EQ(reader_.FindAddress(missing), -1);
  EXPECT_EQ(reader_.NameAt(-1), "");
  EXPECT_EQ(reader_.TypeAt(6), 127);
  EXPECT_EQ(reader_.OffsetAt(-1, TTextKind::Names), 127u);
}

TEST_F(Compiled, EqualTextsShareOneDataRecordExceptTheRestOfTheLine) {
  Compile();
  const fs::path set = CurrentIndexSet(index_);
  const int host = reader_.FindAddress({2, 123, 0, 0});
  const int five = reader_.FindAddress({2, 123, 5, 0});
  EXPECT_EQ(reader_.OffsetAt(host, TTextKind::Names), reader_.OffsetAt(five, TTextKind::Names));
  EXPECT_EQ(reader_.OffsetAt(host, TTextKind::Cities), reader_.OffsetAt(five, TTextKind::Cities));
  EXPECT_NE(reader_.OffsetAt(host, TTextKind::Misc), reader_.OffsetAt(five, TTextKind::Misc));
  const std::string names = ReadFileText(set / "Names.Data");
  EXPECT_EQ(names, "Europe\rNode_456\rPoint_One\rPoint_Two\rSame_Name\r");
  EXPECT_EQ(fs::file_size(set / "Misc.Index"), 6u * 4);
  const std::string misc = ReadFileText(set / "Misc.Data");
  EXPECT_EQ(std::count(misc.begin(), misc.end(), '\r'), 6);
  // The texts by rank come in byte order, with the offsets the records hold.
  std::vector<std::string> ranks;
  for (int r = 0; r < reader_.Count(); ++r) {
    uint32_t offset = 0;
    ranks.push_back(reader_.TextByRank(TTextKind::Sysops, r, &offset));
    if (r == 0) {
      EXPECT_EQ(offset, reader_.OffsetAt(five, TTextKind::Sysops));
    }
  }
  EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
  EXPECT_EQ(ranks.front(), "<unbekannt>");
}

// The new index becomes current in one step; a reader in use keeps the
// set it opened until its last EndUse.
TEST_F(Compiled, AReaderInUseMovesToANewIndexAtItsEndUse) {
  Compile();
  reader_.BeginUse();
  WriteFileText(lists_ / "NODELIST.001", MakeList(1, {"Host,7,New,City,S,-,300"}));
  fs::remove(lists_ / "POINTS24.001");
  auto processor = Make(Both());
  processor.SetReader(&reader_);
  EXPECT_FALSE(processor.Compile());  // the point list is missing
  EXPECT_EQ(reader_.Count(), 6);
  EXPECT_EQ(reader_.NameAt(reader_.FindAddress({2, 123, 456, 1})), "Point_One");
  reader_.EndUse();
  ASSERT_EQ(reader_.Count(), 1);
  EXPECT_EQ(reader_.NameAt(0), "New");
  // Only the current set is left beside the link.
  std::set<std::string> files = FilesIn(index_);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files.count("Current"));
}

TEST_F(Compiled, ListsThatCannotBeReadKeepTheOldIndex) {
  Compile();
  fs::remove(lists_ / "NODELIST.001");
  fs::remove(lists_ / "POINTS24.001");
  EXPECT_FALSE(Make(Both()).Compile());
  EXPECT_TRUE(reader_.Open());
  EXPECT_EQ(reader_.Count(), 6);
}

TEST_F(Compiled, AnIndexOfInconsistentSizesHoldsNoEntries) {
  Compile();
  const fs::path set = CurrentIndexSet(index_);
  fs::resize_file(set / "Names.Index", fs::file_size(set / "Names.Index") - 4);
  EXPECT_FALSE(reader_.Open());
  EXPECT_EQ(reader_.Count(), 0);
  EXPECT_EQ(reader_.FindAddress({2, 123, 5, 0}), -1);
  // Offsets beyond a data file read as empty texts.
  Compile();
  fs::resize_file(CurrentIndexSet(index_) / "Names.Data", 3);
  EXPECT_TRUE(reader_.Open());
  EXPECT_EQ(reader_.NameAt(reader_.FindAddress({2, 123, 456, 0})), "");
}

TEST_F(Processor, AnIndexDirectoryWithoutLinkIsReadAsTheSet) {
  WriteFileText(lists_ / "NODELIST.001", MakeList(1, {"Host,7,New,City,S,-,300"}));
  ASSERT_TRUE(Make(Nodelist()).Compile());
  const fs::path flat = dir_.Path() / "flat";
  fs::copy(CurrentIndexSet(index_), flat);
  TNodelistLookup reader;
  reader.SetIndexDirectory(flat);
  EXPECT_EQ(reader.Count(), 1);
}

TEST_F(Processor, ListNamesThatAreNoPlainFileNamesAreRefused) {
  WriteFileText(dir_.Path() / "NODELIST.001", MakeList(1, {"Host,7,New,City,S,-,300"}));
  EXPECT_FALSE(Make({{{"../NODELIST", "NODEDIFF", 2}}, {}}).Compile());
  EXPECT_NE(log_.find("\"../NODELIST\" ist kein Dateiname einer Liste"), std::string::npos) << log_;
}

}  // namespace
