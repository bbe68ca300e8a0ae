// One import of an inbound as a poll leaves it: mail, a file with its TIC,
// a hostile TIC and a nodelist difference archive (made by zip or arj).
// The mail is stored, the file filed, the hostile TIC refused, the
// difference applied to the same list nlpatch makes, the index compiled,
// and each is reported.
#include <gtest/gtest.h>

#include "NlpatchPeer.h"
#include "tosser/ListUpdate.h"
#include "nodelist/NodelistFixtures.h"
#include "nodelist/NodelistLookup.h"
#include "tosser/PackerArchives.h"
#include "tosser/TicFixture.h"
#include "tosser/TicImport.h"
#include "tosser/TossFixture.h"

namespace {

using namespace tosstest;
namespace fs = std::filesystem;

// Each test starts from the same week: lists_ holds only the old list, and peer_ holds the list
// nlpatch makes from it and the difference, which is the expected result.
class TossFilesAndLists : public ::testing::Test, public TTossProfile {
protected:
  void SetUp() override {
    // The skip comes before any directory is made or nlpatch is run.
    if (!HaveNlpatch()) GTEST_SKIP() << NlpatchProgram << " is not installed (Debian package ifcico)";
    for (const fs::path& d : {lists_, index_, filebase_, peer_}) fs::create_directories(d);
    week_ = RealShapedWeek(300);
    // nlpatch runs first so that peer_/NODELIST.008 exists before any toss; its log is printed if
    // it fails.
    ASSERT_EQ(RunNlpatch(peer_, week_.Old, week_.Diff), 0) << ReadFileText(peer_ / "log");
    WriteFileText(lists_ / "NODELIST.001", week_.Old);
  }

  TTossContext FullContext(const std::string& diffPattern, const std::string& diffArea) {
    TTossContext context = Context();
    // The TIC import files into filebase_ and knows one configured link entry.
    context.Tics = std::make_shared<TTicImport>(TTicConfig{filebase_, {{{2, 5020, 1, 0}, "SECRET"}}});
    TListInfo nodelist("NODELIST", "NODEDIFF", 2);
    nodelist.ArcDiff = diffPattern;
    // The first test leaves the area empty and puts the archive straight in Inbound; the second
    // names the file area its TIC delivers to.
    nodelist.DiffArea = diffArea;
    TListUpdateStepConfig lists;
    lists.Update = {{{nodelist}, {}}, Inbound, lists_, index_, filebase_};
    lists.Packers = &Packers;
    lists.Areas = &Areas;
    // The list update is hung after the toss, so a difference filed by a TIC in the same run is
    // already there when it runs.
    context.AfterToss = std::make_shared<TListUpdateStep>(lists);
    return context;
  }

  void TossAll(TTossContext context) {
    // A fresh view per run keeps Reported from matching lines of an earlier toss.
    View = TRecordingView();
    TTossRun run(Config, std::move(context), View);
    run.Run({});
  }

  bool Reported(const std::string& part) const {
    for (const std::string& line : View.Lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  void ExpectListsUpdated() {
    // The tosser's list must equal nlpatch's with one trailing 0x1A byte added.
    EXPECT_EQ(ReadFileText(lists_ / "NODELIST.008"), ReadFileText(peer_ / "NODELIST.008") + "\x1A");
    TNodelistLookup reader;
    reader.SetIndexDirectory(index_);
    EXPECT_GT(reader.Count(), 200);
    EXPECT_TRUE(Reported("Decompressed"));
    EXPECT_TRUE(Reported("Index mit"));
  }

  // Member initialisers run before SetUp, so these paths under the fixture's directory exist when
  // SetUp creates them.
  fs::path lists_ = Dir.Path() / "lists", index_ = Dir.Path() / "index", filebase_ = Dir.Path() / "files",
           peer_ = Dir.Path() / "nlpatch";
  TListWeek week_;
};

TEST_F(TossFilesAndLists, MailFileHostileTicAndZippedDiffInOneToss) {
  REQUIRE_PROGRAM("/usr/bin/zip", "zip");
  WritePacket("0001.pkt", {Netmail("Test Point", 1)});
  WriteAnnouncedFile(Inbound, "AB000001.TIC", "prog.zip", "program");
  // This TIC's replace line points outside the file base through "../..", and the test expects it
  // moved to Inbound/Refused.
  WriteAnnouncedFile(Inbound, "AB000002.TIC", "x", "bait", "Replaces ../../lists/NODELIST.001\r\n");
  WriteFileText(Dir.Path() / "NODEDIFF.008", week_.Diff);
  // zip runs inside Dir.Path(), so the archive holds the bare name NODEDIFF.008.
  packertest::RunIn(Dir.Path(), {"/usr/bin/zip", "-q", (Inbound / "NODEDIFF.Z08").string(), "NODEDIFF.008"});

  TossAll(FullContext("NODEDIFF.Z??", ""));

  EXPECT_EQ(CountIn("NETMAIL"), 1u);
  EXPECT_EQ(ReadFileText(filebase_ / "FILES" / "prog.zip"), "program");
  EXPECT_TRUE(Reported("Datei prog.zip wurde in Area FILES einsortiert."));
  EXPECT_TRUE(fs::exists(Inbound / "Refused" / "AB000002.TIC"));
  EXPECT_TRUE(Reported("unzulässigen Namen \"../../lists/NODELIST.001\""));
  // The applied archive is consumed from Inbound.
  EXPECT_FALSE(fs::exists(Inbound / "NODEDIFF.Z08"));
  ExpectListsUpdated();
  bool logged = false;
  for (const auto& mail : Messages("REPORT")) logged = logged || mail->Header.Subject.Str() == "Nodelist Update Log";
  EXPECT_TRUE(logged);
  // The next import finds nothing more for the lists.
  TossAll(FullContext("NODEDIFF.Z??", ""));
  EXPECT_FALSE(Reported("Decompressed"));
}

TEST_F(TossFilesAndLists, AnArjDiffArrivingInItsFileAreaIsAppliedAndKept) {
  REQUIRE_PROGRAM("/usr/bin/arj", "arj");
  WriteFileText(Dir.Path() / "NODEDIFF.008", week_.Diff);
  packertest::RunIn(Dir.Path(), {"/usr/bin/arj", "a", "-y", (Dir.Path() / "NODEDIFF.A08").string(), "NODEDIFF.008"});
  const std::string archive = ReadFileText(Dir.Path() / "NODEDIFF.A08");
  // Here the archive arrives through a TIC into area NODEDIFF, and it must stay there byte for
  // byte after being applied.
  WriteAnnouncedFile(Inbound, "AB000003.TIC", "NODEDIFF.A08", archive, "", "NODEDIFF");

  TossAll(FullContext("NODEDIFF.A??", "NODEDIFF"));

  EXPECT_TRUE(Reported("Datei NODEDIFF.A08 wurde in Area NODEDIFF einsortiert."));
  EXPECT_EQ(ReadFileText(filebase_ / "NODEDIFF" / "NODEDIFF.A08"), archive);
  ExpectListsUpdated();
}
}  // namespace
