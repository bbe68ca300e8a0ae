// "harbinet nodelist compile", "lookup" and "patch" in real processes, on a
// profile with the default list definitions (NODELIST and POINTS24).
#include <gtest/gtest.h>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "nodelist/NodelistFixtures.h"
#include "tosser/PackerArchives.h"

namespace fs = std::filesystem;

namespace {
class NodelistCommands : public ::testing::Test {
protected:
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
  TTempDir home_;
  fs::path lists_ = home_.Path() / "DistribNL";
};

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
}  // namespace
