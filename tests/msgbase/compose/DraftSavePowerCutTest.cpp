// A draft saved while the power goes, after every single change the save
// makes to the disk: the next start opens the area, nothing of the stored
// mail is lost, and a save that reported success is found.
#include <set>

#include "PowerCutDisk.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/ComposeFixture.h"
#include "msgbase/compose/DraftSave.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using TBodies = std::vector<std::string>;

class DraftSavePowerCut : public ComposeTest {
protected:
  // TEST.ECHO holds the message "alt"; the profile is kept aside so that
  // each attempt starts from it.
  void SetUp() override {
    ComposeTest::SetUp();
    TDraft original = ComposeNew(*echo, Context()).Draft;
    original.ToName = u"Bob Jones";
    original.Subject = u"Hallo";
    original.Lines = {u"alt"};
    ASSERT_EQ(StoreDraft(PrepareDraftSave(original, areas, uplinks), 5s).Status, TSaveStatus::Saved);
    {
      TOpenArea open(*echo);
      std::unique_ptr<TMail> stored = echo->ReadMessage(0);
      change_ = ComposeChange(*echo, 0, *stored, Context()).Draft;
      change_.Lines = {u"neu"};
    }
    fresh_ = original;
    fresh_.Lines = {u"neu"};
    areas.Save(store);
    areas.Clear();
    kept_ = dir.Path().string() + ".kept";
    fs::copy(dir.Path(), kept_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(kept_); }

  // The first line of each message of TEST.ECHO as the next start finds it.
  TBodies Bodies() {
    areas.Load(store, dir.Path(), 2, 2);
    echo = areas.FindByName("TEST.ECHO");
    TBodies bodies;
    {
      TOpenArea open(*echo);
      EXPECT_TRUE(open);
      for (int i = 0; i < echo->Count(); ++i) {
        std::vector<std::u16string> lines = echo->ReadMessage(i)->TextLines(true);
        bodies.push_back(lines.empty() ? "" : Utf16ToUtf8(lines[0]));
      }
    }
    areas.Clear();
    return bodies;
  }

  struct TOutcome {
    long Operations = 0;
    bool Stored = false;
    TBodies Bodies;
  };
  TOutcome SaveCutAfter(const TDraft& draft, long cut) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    fs::copy(kept_, dir.Path(), fs::copy_options::recursive);
    areas.Load(store, dir.Path(), 2, 2);
    TOutcome outcome;
    TPowerCutDisk disk(dir.Path());
    disk.CutAfter(cut);
    {
      TDiskOverride use(disk);
      outcome.Stored = StoreDraft(PrepareDraftSave(draft, areas, uplinks), 5s).Stored();
      // Whatever the areas write on their way out is lost with the power.
      areas.Clear();
    }
    outcome.Operations = disk.Operations();
    disk.Restore();
    outcome.Bodies = Bodies();
    return outcome;
  }

  TDraft change_, fresh_;
  fs::path kept_;
};

TEST_F(DraftSavePowerCut, ANewOrChangedDraftIsKeptOnceTheSaveReportsItAndTheOldMessageIsNeverLost) {
  struct TCase {
    const char* Name;
    const TDraft& Draft;
    std::set<TBodies> Allowed;  // what a cut may leave
  };
  // A change stores the new version before it removes the old one, so a
  // cut in between leaves both; never neither.
  const TCase cases[] = {
      {"new", fresh_, {{"alt"}, {"alt", "neu"}}},
      {"change", change_, {{"alt"}, {"neu"}, {"alt", "neu"}}},
  };
  for (const TCase& c : cases) {
    const long operations = SaveCutAfter(c.Draft, -1).Operations;
    ASSERT_GT(operations, 0) << c.Name;
    for (long cut : CutPoints(operations)) {
      const TOutcome o = SaveCutAfter(c.Draft, cut);
      const std::string when = std::string(c.Name) + ", cut after " + std::to_string(cut);
      EXPECT_TRUE(c.Allowed.contains(o.Bodies)) << when << ": " << o.Bodies.size() << " messages";
      // A reported save is on the disk, whatever follows it.
      if (o.Stored) {
        EXPECT_TRUE(!o.Bodies.empty() && o.Bodies.back() == "neu") << when;
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
