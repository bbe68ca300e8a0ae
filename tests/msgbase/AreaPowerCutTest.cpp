// Maintenance and compaction while the power goes, after every single
// change they make to the disk: the next start opens the area and finds it
// as it was before or as it is after the run, every message whole, none
// twice.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "AreaTestSupport.h"
#include "PowerCutDisk.h"
#include "app/BaseProfile.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* AreaName = "CUT.ECHO";

// The texts of the area's messages in order; nullopt when it does not open
// or a message does not read back.
std::optional<std::vector<std::string>> Texts(TArea& area) {
  TOpenArea open(area);
  if (!open) return std::nullopt;
  std::vector<std::string> texts;
  for (int i = 0; i < area.Count(); ++i) {
    std::unique_ptr<TMail> mail = area.ReadMessage(i);
    if (mail->Header.BodyPos == -1) return std::nullopt;
    texts.emplace_back(mail->Text());
  }
  return texts;
}

// The profile in `home` as the next start of the program reads it.
std::optional<std::vector<std::string>> TextsAfterRestart(const fs::path& home) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TAreaList areas;
  areas.Load(store, home / "Msgbase/", 0, 2);
  TArea* area = areas.FindByName(AreaName);
  if (area == nullptr) return std::nullopt;
  return Texts(*area);
}

// Thirty messages of different sizes, every third one deleted and purged,
// so that compaction has blocks to drop.
void Fill(TArea& area) {
  TAreaLockGuard lock(area, true);
  for (int i = 0; i < 30; ++i) area.AddMessage(AreaMail("M" + std::to_string(i) + ":" + std::string(100 + i * 97, 'x')));
  ASSERT_TRUE(area.Flush(false));
  TOpenArea open(area);
  for (int i = 0; i < area.Count(); i += 3) area.MarkDeleted(i);
  area.Purge();
}

struct TOutcome {
  long Operations = 0;
  bool Succeeded = false;
  std::optional<std::vector<std::string>> Before, After;
};

// Runs `change` (which tells its success) on the filled area of a fresh
// profile, with the power going after `cut` changes (-1: never).
TOutcome RunCutAfter(long cut, const std::function<bool(TArea&)>& change) {
  TTempDir dir;
  TOutcome outcome;
  auto profile = std::make_unique<TBaseProfile>(dir.Path());
  TArea& area = profile->AddEcho(AreaName, [](TAreaSettings& s) {
    s.ApplyAge = false;
    s.ApplyNumber = true;
    s.MaxNumber = 8;
  });
  Fill(area);
  profile->Save();
  outcome.Before = TextsAfterRestart(dir.Path());
  TPowerCutDisk disk(dir.Path());
  disk.CutAfter(cut);
  {
    TDiskOverride use(disk);
    {
      TAreaLockGuard lock(area, true);
      outcome.Succeeded = change(area);
    }
    // Whatever the objects write on their way out is lost with the power.
    profile.reset();
  }
  outcome.Operations = disk.Operations();
  disk.Restore();
  outcome.After = TextsAfterRestart(dir.Path());
  return outcome;
}

void ExpectOldOrNewAfterEveryCut(const std::function<bool(TArea&)>& change) {
  const TOutcome whole = RunCutAfter(-1, change);
  ASSERT_TRUE(whole.Succeeded);
  ASSERT_TRUE(whole.Before && whole.After);
  ASSERT_GT(whole.Operations, 0);
  for (long cut : CutPoints(whole.Operations)) {
    const TOutcome o = RunCutAfter(cut, change);
    ASSERT_TRUE(o.After.has_value()) << "cut after " << cut << ": the area does not open or a message is damaged";
    EXPECT_TRUE(*o.After == *whole.Before || *o.After == *whole.After)
        << "cut after " << cut << ": " << o.After->size() << " messages";
    if (::testing::Test::HasFailure()) break;
  }
}
}  // namespace

// Compaction keeps every message: before and after read the same.
TEST(AreaPowerCut, CompactionLeavesTheOldOrTheCompactedFilesWithEveryMessageWhole) {
  ExpectOldOrNewAfterEveryCut([](TArea& area) { return area.CompactBody(); });
}

TEST(AreaPowerCut, MaintenanceLeavesEveryMessageOrOnlyTheKeptOnes) {
  ExpectOldOrNewAfterEveryCut([](TArea& area) {
    const TMaintainResult result = MaintainArea(area, TodayLocal());
    return result.Opened && result.Removed == 12;
  });
}
