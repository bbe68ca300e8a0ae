// "harbinet nodelist compile", "lookup" and "patch" in real processes, on a
// profile with the default list definitions (NODELIST and POINTS24).
#include <gtest/gtest.h>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/WinRegistry.h"
#include "nodelist/NodelistFixtures.h"
#include "tosser/PackerArchives.h"

namespace fs = std::filesystem;

namespace {
class NodelistCommands : public ::testing::Test {
protected:
  // A profile with the default settings.
  void SetUp() override { CreateProfile(); }
  void CreateProfile() {
    fs::create_directories(home_.Path());
    TWinRegistry().Save(home_.Path() / "harbinet.reg");
  }
  TProcessResult Harbinet(std::vector<std::string> args, const fs::path& input = "/dev/null") {
    args.insert(args.begin(), {Program, "--home", home_.Path().string(), "nodelist"});
    return RunProcess(args, {BuiltInTexts}, input);
  }
  void WriteNodelist() {
    fs::create_directories(lists_);
    WriteFileText(lists_ / "NODELIST.001",
                  MakeList(1, {"Zone,2,Europe,Z,Z,-,300", "Host,123,Net_123,City,Host_Sysop,-,300",
                               ",5,My_BBS,Some_City,Joe_Sysop,49-1,300,CM,IBN", ",6,Other,X,Y,-Unpublished-"}));
  }
  // The list update's limits in the profile's settings.
  void SetLimits(int megabytes, int entries) {
    TWinRegistry store;
    store.WriteInteger("Automatic", "MaxListMB", megabytes);
    store.WriteInteger("Automatic", "MaxListEntries", entries);
    store.Save(home_.Path() / "harbinet.reg");
  }
  // NODELIST.001 compiled into the index, which answers for 2:123/5.
  void CompileFirstList() {
    WriteNodelist();
    ASSERT_EQ(Harbinet({"compile"}).Status, 0);
  }
  void ExpectFirstListInUse() {
    EXPECT_TRUE(fs::exists(lists_ / "NODELIST.001"));
    EXPECT_EQ(Harbinet({"lookup", "2:123/5"}).Out, "2:123/5\tMy BBS\tSome City\tJoe Sysop\t49-1\tCM,IBN\n");
  }
  fs::path Refused() const { return home_.Path() / "Inbound" / "Refused"; }
  TTempDir home_;
  fs::path lists_ = home_.Path() / "DistribNL";
};

// `count` nodes of net 123 after its host.
std::vector<std::string> NodesOfNet123(int count) {
  std::vector<std::string> lines = {"Zone,2,Europe,Z,Z,-,300", "Host,123,Net_123,City,Host_Sysop,-,300"};
  for (int n = 1; n <= count; ++n) lines.push_back("," + std::to_string(1000 + n) + ",BBS,City,Sysop,49-1,300,CM");
  return lines;
}

TEST_F(NodelistCommands, CompileAndLookUpAddresses) {
  WriteNodelist();
  // The built-in point list POINTS24 was never configured and is missing:
  // a note; the index is written from the node list.
  TProcessResult compile = Harbinet({"compile"});
  EXPECT_EQ(compile.Status, 0) << compile.Out << compile.Err;
  EXPECT_NE(compile.Out.find("4 Einträge aus NODELIST.001 eingelesen"), std::string::npos) << compile.Out;
  EXPECT_NE(compile.Out.find("Hinweis: Die vorgegebene Liste POINTS24.NNN"), std::string::npos) << compile.Out;
  EXPECT_NE(compile.Out.find("Index mit 4 Einträgen geschrieben"), std::string::npos) << compile.Out;
  EXPECT_EQ(Harbinet({"compile", "NODELIST"}).Status, 0);

  TProcessResult lookup = Harbinet({"lookup", "2:123/5", "2:123/9.1", "2:123/6.0", "2:123/x", "2:123/5junk"});
  EXPECT_EQ(lookup.Status, 1);
  EXPECT_EQ(lookup.Out,
            "2:123/5\tMy BBS\tSome City\tJoe Sysop\t49-1\tCM,IBN\n"
            "2:123/9.1\tnicht gelistet\n"
            "2:123/6\tOther\tX\tY\t-Unpublished-\t\n");
  EXPECT_EQ(lookup.Err,
            "harbinet: \"2:123/x\" ist keine FidoNet-Adresse (Zone:Net/Node oder Zone:Net/Node.Point)\n"
            "harbinet: \"2:123/5junk\" ist keine FidoNet-Adresse (Zone:Net/Node oder Zone:Net/Node.Point)\n");

  const fs::path input = home_.Path() / "addresses.txt";
  WriteFileText(input, "2:123/0\r\n\r\n  2:2/0\n2:123/7");
  TProcessResult batch = Harbinet({"lookup", "-"}, input);
  EXPECT_EQ(batch.Status, 0) << batch.Err;
  EXPECT_EQ(batch.Out, "2:123/0\tNet 123\tCity\tHost Sysop\t-\t\n2:2/0\tEurope\tZ\tZ\t-\t\n2:123/7\tnicht gelistet\n");
}

TEST_F(NodelistCommands, CompileTakesAZippedListFromTheInbound) {
  fs::create_directories(home_.Path() / "Inbound");
  packertest::WriteZip(home_.Path() / "Inbound" / "NODELIST.Z61",
                       {{"NODELIST.061", MakeList(61, {"Zone,2,Europe,Z,Z,-,300", "Host,123,Net_123,C,H,-,300"})}});
  TProcessResult compile = Harbinet({"compile"});
  EXPECT_EQ(compile.Status, 0) << compile.Out << compile.Err;
  EXPECT_NE(compile.Out.find("Decompressed"), std::string::npos) << compile.Out;
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.061"));
  EXPECT_FALSE(fs::exists(home_.Path() / "Inbound" / "NODELIST.Z61"));
  EXPECT_NE(Harbinet({"lookup", "2:123/0"}).Out.find("Net 123"), std::string::npos);
}

TEST_F(NodelistCommands, CompileNamedListsBetweenOtherDirectories) {
  WriteNodelist();
  const fs::path elsewhere = home_.Path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(lists_ / "NODELIST.001", elsewhere / "REGIONAL.001");
  TProcessResult compile =
      Harbinet({"compile", "--lists", elsewhere.string(), "--index", (home_.Path() / "idx").string(), "REGIONAL"});
  EXPECT_EQ(compile.Status, 0) << compile.Out << compile.Err;
  EXPECT_TRUE(fs::exists(home_.Path() / "idx/Current/Addresses.Index"));
  EXPECT_EQ(Harbinet({"compile", "--index"}).Status, 2);
}

// A compile that fails says why on standard error, where scripts look.
TEST_F(NodelistCommands, ACompileThatFailsSaysWhyOnStandardError) {
  TProcessResult compile = Harbinet({"compile", "FOOLIST"});
  EXPECT_EQ(compile.Status, 1);
  EXPECT_TRUE(Has(compile.Err, "FOOLIST")) << compile.Out << compile.Err;
  EXPECT_EQ(compile.Out, "");
}

TEST_F(NodelistCommands, LookupWithoutAnIndexSaysSo) {
  TProcessResult lookup = Harbinet({"lookup", "2:123/5"});
  EXPECT_EQ(lookup.Status, 1);
  EXPECT_NE(lookup.Err.find("gibt es keinen Nodelist-Index; siehe harbinet nodelist compile"), std::string::npos)
      << lookup.Err;
}

TEST_F(NodelistCommands, PatchWritesOnlyAVerifiedList) {
  const std::string day1 = MakeList(1, {"Host,10,Net,X,Y,-", ",1,A,X,Y,-"});
  const std::string day8 = MakeList(8, {"Host,10,Net,X,Y,-", ",2,B,X,Y,-"});
  const fs::path dir = home_.Path();
  WriteFileText(dir / "NODELIST.001", day1);
  WriteFileText(dir / "NODEDIFF.008",
                HeaderOf(day1) + ListBody({"D1", "A1"}) + HeaderOf(day8) + ListBody({"C1", "D1", "A1", ",2,B,X,Y,-"}));
  WriteFileText(dir / "BADDIFF.008",
                HeaderOf(day1) + ListBody({"D1", "A1"}) + HeaderOf(day8) + ListBody({"C1", "D1", "A1", ",3,B,X,Y,-"}));
  const std::string old = (dir / "NODELIST.001").string();
  TProcessResult good = Harbinet({"patch", old, (dir / "NODEDIFF.008").string(), (dir / "NODELIST.008").string()});
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_EQ(ReadFileText(dir / "NODELIST.008"), day8);

  TProcessResult bad = Harbinet({"patch", old, (dir / "BADDIFF.008").string(), (dir / "OUT.008").string()});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Err.find("Prüfsummenfehler"), std::string::npos) << bad.Err;
  EXPECT_FALSE(fs::exists(dir / "OUT.008"));
  TProcessResult missing = Harbinet({"patch", old, (dir / "NONE.008").string(), (dir / "OUT.008").string()});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("NONE.008 kann nicht gelesen werden"), std::string::npos) << missing.Err;
  EXPECT_EQ(Harbinet({"patch", old}).Status, 2);
}

// A new full list beyond the limits, or with less than half the entries of
// the current one, is set aside below the inbound's "Refused" before the
// current list is retired: the index keeps answering, and the next compile
// works with the last good list.
TEST_F(NodelistCommands, ANewListBeyondTheLimitsIsSetAsideAndTheCurrentOneStays) {
  struct TCase {
    const char* What;
    std::string List;
    int Megabytes, Entries;
    std::string Reason;
  };
  const std::string validLines = MakeList(8, NodesOfNet123(40000));  // about 1.4 MB
  const TCase cases[] = {
      {"larger than its limit", validLines, 1, 500000, "NODELIST.008 ist größer als 1 MB und wird nicht verwendet"},
      {"more entries than allowed", MakeList(8, NodesOfNet123(10)), 50, 10,
       "NODELIST.008 brächte mehr als 10 Einträge und wird nicht verwendet"},
      {"nothing but line ends", std::string(3 << 20, '\n'), 4, 500000,
       "NODELIST.008 hat nur 0 Einträge statt bisher 4 und wird nicht verwendet"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(home_.Path());
    CreateProfile();
    CompileFirstList();
    SetLimits(c.Megabytes, c.Entries);
    WriteFileText(lists_ / "NODELIST.008", c.List);
    TProcessResult compile = Harbinet({"compile"});
    EXPECT_EQ(compile.Status, 1) << compile.Out << compile.Err;
    EXPECT_TRUE(Has(compile.Err, c.Reason)) << compile.Err;
    EXPECT_TRUE(Has(compile.Err, "liegt jetzt als " + (Refused() / "NODELIST.008").string())) << compile.Err;
    EXPECT_TRUE(fs::exists(Refused() / "NODELIST.008"));
    EXPECT_FALSE(fs::exists(lists_ / "NODELIST.008"));
    ExpectFirstListInUse();
    EXPECT_EQ(Harbinet({"compile"}).Status, 0);
  }
}

// The only list, once beyond the limits: the index it had stays.
TEST_F(NodelistCommands, AListBeyondTheLimitsKeepsThePreviousIndex) {
  CompileFirstList();
  SetLimits(50, 3);
  TProcessResult compile = Harbinet({"compile"});
  EXPECT_EQ(compile.Status, 1);
  EXPECT_TRUE(Has(compile.Err, "NODELIST.001 brächte mehr als 3 Einträge")) << compile.Err;
  EXPECT_TRUE(Has(compile.Err, "der bisherige Index bleibt")) << compile.Err;
  // Set aside, so that the next compile does not stumble over it again.
  EXPECT_TRUE(fs::exists(Refused() / "NODELIST.001"));
  EXPECT_TRUE(Has(Harbinet({"lookup", "2:123/5"}).Out, "2:123/5\tMy BBS"));
}

// A list archive holds one list: only files named like the list of its
// pattern are taken, and an archive of many files or one that unpacks to
// far more than a list may be is refused whole.
TEST_F(NodelistCommands, AListArchiveGivesItsListAndNothingElse) {
  CompileFirstList();
  SetLimits(1, 500000);
  const fs::path inbound = home_.Path() / "Inbound";
  packertest::WriteZip(inbound / "NODELIST.Z08",
                       {{"NODELIST.008", MakeList(8, NodesOfNet123(4))}, {"README.TXT", "read me"}});
  TProcessResult compile = Harbinet({"compile"});
  EXPECT_EQ(compile.Status, 0) << compile.Out;
  EXPECT_TRUE(Has(compile.Out, "README.TXT aus NODELIST.Z08 ist keine Liste NODELIST.NNN")) << compile.Out;
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.008"));
  EXPECT_FALSE(fs::exists(lists_ / "README.TXT"));

  std::vector<packertest::TZipEntry> many = {{"NODELIST.015", MakeList(15, NodesOfNet123(4))}};
  for (int n = 0; n < 20; ++n) many.push_back({"FILE" + std::to_string(n) + ".TXT", "x"});
  packertest::WriteZip(inbound / "NODELIST.Z15", many);
  packertest::WriteZip(inbound / "NODELIST.Z22", {{"NODELIST.022", std::string(3 << 20, '\n')}});
  const auto before = std::distance(fs::directory_iterator(lists_), fs::directory_iterator());
  compile = Harbinet({"compile"});
  EXPECT_EQ(compile.Status, 1) << compile.Out << compile.Err;
  EXPECT_TRUE(Has(compile.Err, "NODELIST.Z15 enthält 21 Dateien; ein Listenarchiv enthält eine Liste, höchstens 8"))
      << compile.Err;
  EXPECT_TRUE(Has(compile.Err, "NODELIST.Z22 entpackt zu mehr als 2 MB")) << compile.Err;
  EXPECT_EQ(std::distance(fs::directory_iterator(lists_), fs::directory_iterator()), before);
  EXPECT_TRUE(fs::exists(Refused() / "NODELIST.Z15"));
  EXPECT_TRUE(fs::exists(Refused() / "NODELIST.Z22"));
  EXPECT_TRUE(Has(Harbinet({"lookup", "2:123/1001"}).Out, "2:123/1001\tBBS"));
}

// A difference file that would make a list beyond the limit, or one whose
// check value is right but that deletes most of the list, changes nothing
// and is set aside; --force takes the shrinking one.
TEST_F(NodelistCommands, ADifferenceFileBeyondTheLimitOrEmptyingTheListIsRefused) {
  struct TCase {
    const char* What;
    std::vector<std::string> NewLines;
    std::string Reason;
  };
  const TCase cases[] = {
      {"too large", NodesOfNet123(40000),
       "NODEDIFF.008 oder die Liste, die es ergäbe, ist größer als 1 MB; die Liste bleibt unverändert"},
      {"empties the list", {}, "NODELIST.008 hat nur 0 Einträge statt bisher 4 und wird nicht verwendet"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(home_.Path());
    CreateProfile();
    CompileFirstList();
    SetLimits(1, 500000);
    const std::string old = ReadFileText(lists_ / "NODELIST.001");
    const std::string next = MakeList(8, c.NewLines);
    std::vector<std::string> commands = {"D5", "A" + std::to_string(c.NewLines.size() + 1),
                                         HeaderOf(next).substr(0, HeaderOf(next).size() - 2)};
    commands.insert(commands.end(), c.NewLines.begin(), c.NewLines.end());
    WriteFileText(lists_ / "NODEDIFF.008", HeaderOf(old) + ListBody(commands));
    TProcessResult compile = Harbinet({"compile"});
    EXPECT_EQ(compile.Status, 1) << compile.Out << compile.Err;
    EXPECT_TRUE(Has(compile.Err, c.Reason)) << compile.Err;
    EXPECT_TRUE(fs::exists(Refused() / "NODEDIFF.008"));
    EXPECT_FALSE(fs::exists(lists_ / "NODELIST.008"));
    EXPECT_EQ(ReadFileText(lists_ / "NODELIST.001"), old);
    ExpectFirstListInUse();
  }
  // The user wants the empty list after all.
  fs::rename(Refused() / "NODEDIFF.008", lists_ / "NODEDIFF.008");
  TProcessResult forced = Harbinet({"compile", "--force"});
  EXPECT_EQ(forced.Status, 0) << forced.Out;
  EXPECT_TRUE(Has(forced.Out, "hat nur 0 Einträge statt bisher 4; sie wird wie verlangt verwendet")) << forced.Out;
  EXPECT_EQ(ReadFileText(lists_ / "NODELIST.008"), MakeList(8, {}));
  // The user's old list keeps its content under another name, and says so.
  EXPECT_TRUE(Has(forced.Out, "NODELIST.001 in NODELIST.OLD umbenannt")) << forced.Out;
  EXPECT_TRUE(fs::exists(lists_ / "NODELIST.OLD"));
}
}  // namespace
