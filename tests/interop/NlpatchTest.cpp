// Difference files applied by nlpatch (ifcico's nodelist patcher) and by
// our patch give the same list, byte for byte (ours adds the EOF character
// the list format ends with, nlpatch leaves it out); both refuse a wrong
// check value and a difference file made for another list.
#include <gtest/gtest.h>

#include "NlpatchPeer.h"
#include "TempDir.h"
#include "nodelist/NodeDiff.h"
#include "nodelist/NodelistFixtures.h"

namespace fs = std::filesystem;

namespace {
class Nlpatch : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveNlpatch()) GTEST_SKIP() << NlpatchProgram << " is not installed (Debian package ifcico); run scripts/setup";
  }

  int RunNlpatch(const std::string& oldList, const std::string& diff) { return ::RunNlpatch(dir_.Path(), oldList, diff); }
  std::string NlpatchOutput() const { return ReadFileText(dir_.Path() / "NODELIST.008"); }

  TTempDir dir_;
};

TEST_F(Nlpatch, GivesTheSameListAsOurPatch) {
  for (int nodes : {300, 40000}) {
    const TListWeek week = RealShapedWeek(nodes);
    ASSERT_EQ(RunNlpatch(week.Old, week.Diff), 0) << nodes << ReadFileText(dir_.Path() / "log");
    const TDiffResult ours = ApplyNodeDiff(week.Old, week.Diff);
    ASSERT_EQ(ours.Status, TDiffStatus::Ok) << nodes;
    EXPECT_TRUE(ours.NewList == NlpatchOutput() + "\x1A") << nodes;
    EXPECT_TRUE(ours.NewList == week.New) << nodes;
  }
}

TEST_F(Nlpatch, BothRefuseWhatDoesNotCheckOut) {
  const TListWeek week = RealShapedWeek(300);
  std::string wrongResult = week.Diff;
  wrongResult.replace(wrongResult.find(",MO"), 3, ",XX");
  std::string otherHeader = week.Diff;
  otherHeader[2] ^= 1;
  struct {
    std::string Diff;
    int NlpatchStatus;
    TDiffStatus Ours;
  } cases[] = {{wrongResult, 4, TDiffStatus::NewListCheckFailed}, {otherHeader, 6, TDiffStatus::HeaderMismatch}};
  for (const auto& c : cases) {
    EXPECT_EQ(RunNlpatch(week.Old, c.Diff), c.NlpatchStatus);
    EXPECT_EQ(ApplyNodeDiff(week.Old, c.Diff).Status, c.Ours);
  }
}
}  // namespace
